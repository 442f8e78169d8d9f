#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "features/uploads/UploadCoordinator.h"

namespace varnu {

class AppModel;
class AttachAuth;
class DeferredEncryptedUploadRelay;
class SessionStore;

// The upload queues and encrypted relays of the app, by workspace id. A queue outlives its
// workspace page and lives as long as its workspace tab is open; signing out and switching
// organisation tear them all down. Keeps each queue's workspace and the person's mapping on
// its host current from the app model. Main thread only.
class UploadStore final : public QObject {
    Q_OBJECT
public:
    UploadStore(AppModel& model, APIClient& api, AttachAuth& auth, Clock& clock,
                QObject* parent = nullptr);
    ~UploadStore() override;

    // The workspace's relay, made empty on first use.
    std::shared_ptr<DeferredEncryptedUploadRelay> relay(const QString& workspaceId);
    UploadCoordinator* queue(const QString& workspaceId) const;
    // The workspace's queue, made on first use, with the workspace and mapping set again.
    UploadCoordinator& ensure(const Workspace& workspace);
    // Binds the queue to the workspace's live session: typed paths go to its terminal, the
    // encrypted channel's states reach the relay, its receipts reach the queue.
    UploadCoordinator& bind(const Workspace& workspace, SessionStore& sessions);

    void keepOnly(const QSet<QString>& workspaceIds);
    void teardownAll();

    // Tests: another socket, another reader.
    void setTransportFactory(UploadCoordinator::MakeTransport make) {
        m_makeTransport = std::move(make);
    }
    void setReader(WorkerRunner reader) { m_reader = std::move(reader); }

private:
    void followModel();
    void drop(UploadCoordinator* queue);

    AppModel& m_model;
    APIClient& m_api;
    AttachAuth& m_auth;
    Clock& m_clock;
    UploadCoordinator::MakeTransport m_makeTransport;
    WorkerRunner m_reader;
    std::map<QString, QPointer<UploadCoordinator>> m_queues;
    std::map<QString, std::shared_ptr<DeferredEncryptedUploadRelay>> m_relays;
};

}  // namespace varnu
