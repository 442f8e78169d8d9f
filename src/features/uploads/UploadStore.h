#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "features/uploads/UploadCoordinator.h"

namespace varnu {

class AppModel;
class AttachAuth;
class DeferredEncryptedUploadRelay;
class SessionStore;
class WorkspaceLive;

// The uploads of one workspace, kept on its live entry: the queue and the encrypted relay
// its sealed files go through. The entry destroys them with itself (its tab closed, the
// person signed out, the workspace gone).
struct WorkspaceUploads {
    std::shared_ptr<DeferredEncryptedUploadRelay> relay;
    std::unique_ptr<UploadCoordinator> queue;
};

// Makes the upload queue of a workspace on the workspace's live entry and binds it to the
// entry's session: typed paths go to its terminal, the encrypted channel's states and
// receipts reach the relay and the queue, and the admission gate judges every plain upload.
// Each queue follows the app model for its workspace and the person's mapping on its host.
// Keeps no queues of its own. Main thread only.
class UploadStore final : public QObject {
    Q_OBJECT
public:
    UploadStore(AppModel& model, UploadCalls calls, AttachAuth& auth, Clock& clock,
                QObject* parent = nullptr);
    ~UploadStore() override;

    // The queue on the workspace's entry, if it has one.
    static UploadCoordinator* queue(const WorkspaceLive& live);
    // The workspace's queue, made on its entry on first use, with the workspace and the
    // mapping set again.
    UploadCoordinator& bind(const Workspace& workspace, SessionStore& sessions);

    // Tests: another socket, another reader.
    void setTransportFactory(UploadCoordinator::MakeTransport make) {
        m_makeTransport = std::move(make);
    }
    void setReader(WorkerRunner reader) { m_reader = std::move(reader); }

private:
    void follow(UploadCoordinator& queue);

    AppModel& m_model;
    UploadCalls m_calls;
    Clock& m_clock;
    UploadCoordinator::MakeTransport m_makeTransport;
    WorkerRunner m_reader;
};

}  // namespace varnu
