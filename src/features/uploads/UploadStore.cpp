#include "features/uploads/UploadStore.h"

#include "attach/WorkspaceSession.h"
#include "e2e/E2EAttachDriver.h"
#include "features/uploads/EncryptedUploadRelay.h"
#include "features/uploads/UploadAttachSocket.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"

namespace varnu {

UploadStore::UploadStore(AppModel& model, APIClient& api, AttachAuth& auth, Clock& clock,
                         QObject* parent)
    : QObject(parent), m_model(model), m_api(api), m_auth(auth), m_clock(clock) {
    m_makeTransport = [this](const QString& id) -> std::unique_ptr<UploadTransport> {
        return std::make_unique<UploadAttachSocket>(m_auth, m_clock, id);
    };
    connect(&model, &AppModel::workspacesChanged, this, &UploadStore::followModel);
    connect(&model, &AppModel::hostsChanged, this, &UploadStore::followModel);
}

UploadStore::~UploadStore() {
    teardownAll();
}

std::shared_ptr<DeferredEncryptedUploadRelay> UploadStore::relay(const QString& workspaceId) {
    std::shared_ptr<DeferredEncryptedUploadRelay>& held = m_relays[workspaceId];
    if (!held)
        held = std::make_shared<DeferredEncryptedUploadRelay>();
    return held;
}

UploadCoordinator* UploadStore::queue(const QString& workspaceId) const {
    const auto it = m_queues.find(workspaceId);
    return it == m_queues.end() ? nullptr : it->second.data();
}

UploadCoordinator& UploadStore::ensure(const Workspace& workspace) {
    const std::optional<YouAre> youAre = m_model.youAre(workspace.agentHostId);
    if (UploadCoordinator* existing = queue(workspace.id)) {
        existing->setWorkspace(workspace);
        existing->setYouAre(youAre);
        return *existing;
    }
    // Reading through a lambda keeps the test's reader in force for queues made later.
    WorkerRunner reader;
    if (m_reader)
        reader = [this](std::function<void()> job) { m_reader(std::move(job)); };
    auto* made = new UploadCoordinator(
        UploadCoordinator::Services{m_api, m_clock,
                                    [this](const QString& id) { return m_makeTransport(id); },
                                    std::move(reader)},
        workspace, youAre, relay(workspace.id), this);
    m_queues[workspace.id] = made;
    return *made;
}

UploadCoordinator& UploadStore::bind(const Workspace& workspace, SessionStore& sessions) {
    UploadCoordinator& queue = ensure(workspace);
    WorkspaceLive* live = sessions.ensure(workspace.id);
    QPointer<WorkspaceSession> session(&live->session());
    queue.insertIntoTerminal = [session](const QString& text) {
        if (session)
            session->sendInput(text.toUtf8());
    };
    if (auto* driver = dynamic_cast<E2EAttachDriver*>(&live->session().encryption())) {
        std::weak_ptr<DeferredEncryptedUploadRelay> relay = this->relay(workspace.id);
        QPointer<E2EAttachDriver> watched(driver);
        driver->channelStateChanged = [relay, watched](const E2EChannelState& state) {
            if (std::shared_ptr<DeferredEncryptedUploadRelay> held = relay.lock()) {
                held->attach(watched ? watched->session() : nullptr);
                held->channelStateChanged(state);
            }
        };
        QPointer<UploadCoordinator> receiver(&queue);
        driver->uploadReceipt = [receiver](const E2EUploadReceipt& receipt) {
            if (receiver)
                receiver->deliverReceipt(receipt);
        };
    }
    return queue;
}

void UploadStore::followModel() {
    for (auto& [id, queue] : m_queues) {
        if (!queue)
            continue;
        for (const Workspace& w : m_model.workspaces()) {
            if (w.id != id)
                continue;
            queue->setWorkspace(w);
            queue->setYouAre(m_model.youAre(w.agentHostId));
        }
    }
}

void UploadStore::drop(UploadCoordinator* queue) {
    if (!queue)
        return;
    queue->teardown();
    queue->deleteLater();
}

void UploadStore::keepOnly(const QSet<QString>& workspaceIds) {
    for (auto it = m_queues.begin(); it != m_queues.end();) {
        if (workspaceIds.contains(it->first)) {
            ++it;
            continue;
        }
        drop(it->second);
        m_relays.erase(it->first);
        it = m_queues.erase(it);
    }
    std::erase_if(m_relays, [&](const auto& entry) { return !workspaceIds.contains(entry.first); });
}

void UploadStore::teardownAll() {
    for (auto& [id, queue] : std::exchange(m_queues, {}))
        drop(queue);
    m_relays.clear();
}

}  // namespace varnu
