#include "features/uploads/UploadStore.h"

#include "attach/WorkspaceSession.h"
#include "e2e/SealedUploadChannel.h"
#include "features/uploads/EncryptedUploadRelay.h"
#include "features/uploads/UploadAttachSocket.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "state/WorkspaceLive.h"

namespace varnu {

UploadStore::UploadStore(AppModel& model, UploadCalls calls, AttachAuth& auth, Clock& clock,
                         QObject* parent)
    : QObject(parent), m_model(model), m_calls(std::move(calls)), m_clock(clock) {
    m_makeTransport = [&auth, &clock](const QString& id) -> std::unique_ptr<UploadTransport> {
        return std::make_unique<UploadAttachSocket>(auth, clock, id);
    };
}

UploadStore::~UploadStore() = default;

UploadCoordinator* UploadStore::queue(const WorkspaceLive& live) {
    WorkspaceUploads* uploads = const_cast<WorkspaceLive&>(live).uploads().find<WorkspaceUploads>();
    return uploads ? uploads->queue.get() : nullptr;
}

UploadCoordinator& UploadStore::bind(const Workspace& workspace, SessionStore& sessions) {
    WorkspaceLive& live = *sessions.ensure(workspace.id);
    if (UploadCoordinator* existing = queue(live)) {
        existing->setWorkspace(workspace);
        existing->setYouAre(m_model.youAre(workspace.agentHostId));
        return *existing;
    }
    QPointer<WorkspaceSession> session(&live.session());
    SealedUploadChannel* channel = live.session().encryption().sealedUploads();
    std::function<qint64()> unsent;
    if (channel)
        unsent = [session, channel]() -> qint64 {
            return session ? channel->sealedUnsentBytes() : 0;
        };
    // The queue may outlive this store (the entries go with the sessions): it keeps copies.
    auto relay = std::make_shared<DeferredEncryptedUploadRelay>(std::move(unsent));
    auto made = std::make_unique<UploadCoordinator>(
        UploadCoordinator::Services{m_calls, m_clock, m_makeTransport, m_reader}, workspace,
        m_model.youAre(workspace.agentHostId), relay);
    UploadCoordinator& queue =
        *live.uploads()
             .fill(std::unique_ptr<WorkspaceUploads>(new WorkspaceUploads{relay, std::move(made)}))
             .queue;

    queue.insertIntoTerminal = [session](const QString& text) {
        if (session)
            session->sendInput(text.toUtf8());
    };
    if (channel) {
        queue.plainRefusal = [session, channel](const QString& workspaceId) {
            return session ? channel->plainUploadRefusal(workspaceId) : std::nullopt;
        };
        std::weak_ptr<DeferredEncryptedUploadRelay> weakRelay = relay;
        QPointer<UploadCoordinator> receiver(&queue);
        channel->listenForUploads(
            {[weakRelay, receiver](const E2EChannelState& state, E2ESession* sealing) {
                 if (std::shared_ptr<DeferredEncryptedUploadRelay> held = weakRelay.lock()) {
                     held->attach(sealing);
                     held->channelStateChanged(state);
                 }
                 // The blocker follows the channel: the views read it again.
                 if (receiver)
                     Q_EMIT receiver->changed();
             },
             [receiver](const E2EUploadReceipt& receipt) {
                 if (receiver)
                     receiver->deliverReceipt(receipt);
             }});
    }
    follow(queue);
    return queue;
}

void UploadStore::follow(UploadCoordinator& queue) {
    AppModel* model = &m_model;
    auto refresh = [model, q = &queue] {
        for (const Workspace& w : model->workspaces()) {
            if (w.id != q->workspace().id)
                continue;
            q->setWorkspace(w);
            q->setYouAre(model->youAre(w.agentHostId));
        }
    };
    connect(model, &AppModel::workspacesChanged, &queue, refresh);
    connect(model, &AppModel::hostsChanged, &queue, refresh);
}

}  // namespace varnu
