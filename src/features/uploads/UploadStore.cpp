/*
 * Keeps one upload queue per workspace id and ties it to whichever session is live. Binding finds
 * or makes the queue, then points a small shared binding at the session; the queue's and relay's
 * callbacks read that binding at each call, so a change of session needs no new callbacks there.
 * The session's sealed channel reports back through listeners that hold the relay and the queue
 * weakly. Ending a queue cuts the binding first, then tears the queue down, then deletes it.
 */
#include "features/uploads/UploadStore.h"

#include "attach/WorkspaceSession.h"
#include "e2e/E2EGate.h"
#include "e2e/SealedUploadChannel.h"
#include "features/uploads/EncryptedUploadRelay.h"
#include "features/uploads/UploadAttachSocket.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "state/WorkspaceLive.h"

namespace varnu {

namespace {
// Null both without a session and when the session has no sealed channel, so callers need a single
// check.
SealedUploadChannel* channelOf(WorkspaceSession* session) {
    return session ? session->encryption().sealedUploads() : nullptr;
}
}  // namespace

UploadStore::UploadStore(AppModel& model, SessionStore& sessions, UploadCalls calls,
                         AttachAuth& auth, Clock& clock, QObject* parent)
    : QObject(parent),
      m_model(model),
      m_sessions(sessions),
      m_calls(std::move(calls)),
      m_clock(clock) {
    // Holds auth and clock by reference, so both must outlive every queue that may still open a
    // socket. The queue calls this on its first need of a transport, not when it is made.
    m_makeTransport = [&auth, &clock](const QString& id) -> std::unique_ptr<UploadTransport> {
        return std::make_unique<UploadAttachSocket>(auth, clock, id);
    };
    // A row on its way needs the session: a sealed one its channel, a plain one the gate
    // that is asked before every chunk.
    m_sessions.setKeepAwake([this](const QString& workspaceId) {
        // Looks the queue up without making one: asking whether a session may sleep must not
        // create anything.
        UploadCoordinator* q = queue(workspaceId);
        return q && q->activeCount() > 0;
    });
}

UploadStore::~UploadStore() {
    // The callback captures this, so it is taken back before the queues go.
    m_sessions.setKeepAwake({});
    // The map is emptied before the first teardown, so a lookup made from inside one finds no
    // queue that is half ended.
    for (auto& [id, held] : std::exchange(m_held, {})) {
        drop(held);
        // Deleted at once, while the store's members still exist; left to the QObject parent, the
        // queue would go after them. A queue already gone reads as null, which delete accepts.
        delete held.queue.data();
    }
}

UploadCoordinator* UploadStore::queue(const QString& workspaceId) const {
    const auto it = m_held.find(workspaceId);
    return it == m_held.end() ? nullptr : it->second.queue.data();
}

UploadCoordinator& UploadStore::bind(const Workspace& workspace) {
    WorkspaceLive& live = *m_sessions.ensure(workspace.id);
    Held& held = ensure(workspace);
    // Runs after ensure, as it needs the held binding and relay; for a new queue this is where the
    // binding first gets a session.
    rebind(held, live.session());
    return *held.queue;
}

UploadStore::Held& UploadStore::ensure(const Workspace& workspace) {
    const std::optional<YouAre> youAre = m_model.youAre(workspace.agentHostId);
    // An entry whose queue was destroyed elsewhere counts as missing: a new one is built below and
    // replaces it.
    if (auto it = m_held.find(workspace.id); it != m_held.end() && it->second.queue) {
        it->second.queue->setWorkspace(workspace);
        it->second.queue->setYouAre(youAre);
        return it->second;
    }
    Held held;
    held.binding = std::make_shared<Binding>();
    // The callbacks share the binding itself rather than point into Held, which is moved into the
    // map at the end and out of it when the queue ends.
    std::shared_ptr<Binding> binding = held.binding;
    held.relay = std::make_shared<DeferredEncryptedUploadRelay>([binding]() -> qint64 {
        SealedUploadChannel* channel = channelOf(binding->session);
        return channel ? channel->sealedUnsentBytes() : 0;
    });
    auto* queue = new UploadCoordinator(
        UploadCoordinator::Services{m_calls, m_clock, m_makeTransport, m_reader}, workspace, youAre,
        held.relay, this);
    held.queue = queue;
    queue->insertIntoTerminal = [binding](const QString& text) {
        if (binding->session)
            binding->session->sendInput(text.toUtf8());
    };
    queue->plainRefusal = [binding](const QString& workspaceId) -> std::optional<QString> {
        // Whether the clear is allowed is the gate's to say; where it cannot be asked, the
        // answer is no, so a change in what keeps the session never opens the guard.
        SealedUploadChannel* channel = channelOf(binding->session);
        if (!channel)
            return QStringLiteral(
                "The workspace's terminal isn't connected, so Varnu can't check that this "
                "workspace may get files in the clear. Open its terminal, then attach again.");
        return channel->plainUploadRefusal(workspaceId);
    };
    // The last row landed or failed: a hibernation that waited for it happens, from the
    // event loop, as the row may have ended inside a call of the session about to go.
    SessionStore* sessions = &m_sessions;
    const QString id = workspace.id;
    connect(queue, &UploadCoordinator::changed, this, [this, sessions, queue, id] {
        if (queue->activeCount() == 0 && sessions->isHibernationDue(id))
            QMetaObject::invokeMethod(
                this, [sessions, id] { sessions->release(id); }, Qt::QueuedConnection);
    });
    follow(*queue);
    return m_held[workspace.id] = std::move(held);
}

void UploadStore::rebind(Held& held, WorkspaceSession& session) {
    // Binding the same session again must leave the relay alone: a reset here would disturb sealed
    // uploads in progress.
    if (held.binding->session == &session)
        return;
    // Another session (the last one hibernated): its channel starts anew.
    held.binding->session = &session;
    // Reset before the new listeners are registered, so nothing the new channel reports is lost to
    // it.
    held.relay->reset();
    SealedUploadChannel* channel = channelOf(&session);
    if (!channel)
        return;
    // The listeners belong to the channel and may outlast the queue. Relay and queue are checked
    // separately because a sealed send keeps the relay alive even after its queue is gone.
    std::weak_ptr<DeferredEncryptedUploadRelay> weakRelay = held.relay;
    QPointer<UploadCoordinator> receiver(held.queue);
    channel->listenForUploads(
        {[weakRelay, receiver](const E2EChannelState& state, E2ESession* sealing) {
             // The relay gets the sealing session before the state, so it can already use that
             // session when it reacts.
             if (std::shared_ptr<DeferredEncryptedUploadRelay> relay = weakRelay.lock()) {
                 relay->attach(sealing);
                 relay->channelStateChanged(state);
             }
             // The blocker follows the channel: the views read it again.
             if (receiver)
                 Q_EMIT receiver->changed();
         },
         [receiver](const E2EUploadReceipt& receipt) {
             if (receiver)
                 receiver->deliverReceipt(receipt);
         },
         [weakRelay, receiver](const std::optional<E2EBlock>& why) {
             if (std::shared_ptr<DeferredEncryptedUploadRelay> relay = weakRelay.lock())
                 relay->channelClosed(why ? std::optional<QString>(E2EBanner(*why).text)
                                          : std::nullopt);
             if (receiver)
                 Q_EMIT receiver->changed();
         }});
}

void UploadStore::follow(UploadCoordinator& queue) {
    AppModel* model = &m_model;
    // A workspace the model no longer lists leaves the queue with its last values; ending it is up
    // to keepOnly.
    auto refresh = [model, q = &queue] {
        for (const Workspace& w : model->workspaces()) {
            if (w.id != q->workspace().id)
                continue;
            q->setWorkspace(w);
            q->setYouAre(model->youAre(w.agentHostId));
        }
    };
    // The queue is the context object, so both connections end with it and the raw pointer
    // captured in refresh never dangles.
    connect(model, &AppModel::workspacesChanged, &queue, refresh);
    connect(model, &AppModel::hostsChanged, &queue, refresh);
}

// Leaves the deletion to the caller, as the destructor needs it at once and the others later. With
// the session cleared before teardown, a path reported meanwhile is typed nowhere and a plain
// upload is refused.
void UploadStore::drop(Held& held) {
    // The old session's channel no longer reaches this queue.
    held.binding->session = nullptr;
    if (UploadCoordinator* queue = held.queue)
        queue->teardown();
}

void UploadStore::keepOnly(const QSet<QString>& workspaceIds) {
    for (auto it = m_held.begin(); it != m_held.end();) {
        if (workspaceIds.contains(it->first)) {
            ++it;
            continue;
        }
        // Moved out and erased before the teardown, so code that runs during it can't find this
        // queue, and the iterator already stands on the next entry.
        Held held = std::move(it->second);
        it = m_held.erase(it);
        drop(held);
        if (held.queue)
            held.queue->deleteLater();
    }
}

void UploadStore::teardownAll() {
    // The keep-awake callback stays installed, so the store remains usable: the next bind starts
    // again with a new queue.
    for (auto& [id, held] : std::exchange(m_held, {})) {
        drop(held);
        if (held.queue)
            held.queue->deleteLater();
    }
}

}  // namespace varnu
