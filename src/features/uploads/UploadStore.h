#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <map>
#include <memory>

#include "features/uploads/UploadCoordinator.h"

namespace varnu {

class AppModel;
class AttachAuth;
class DeferredEncryptedUploadRelay;
class SessionStore;
class WorkspaceSession;

// The upload queues of the app and the encrypted relays their sealed files go through, by
// workspace id. A queue lives as long as its workspace's tab: the live session it is bound
// to may hibernate and come back as another, which the queue is bound to again when the page
// shows; `keepOnly` ends the queues of closed tabs, `teardownAll` every queue (signing out,
// another organisation). While a queue has rows on their way it keeps its workspace's
// session from hibernating, so a sealed file keeps its channel and a plain one its admission
// gate. Each queue follows the app model for its workspace and the person's mapping on its
// host. Main thread only.
class UploadStore final : public QObject {
    Q_OBJECT
public:
    UploadStore(AppModel& model, SessionStore& sessions, UploadCalls calls, AttachAuth& auth,
                Clock& clock, QObject* parent = nullptr);
    ~UploadStore() override;

    // The workspace's queue, if it has one.
    UploadCoordinator* queue(const QString& workspaceId) const;
    // The workspace's queue, made on first use, with the workspace and the mapping set again,
    // and bound to the workspace's live session (made when missing): typed paths go to its
    // terminal, the encrypted channel's states and receipts reach the relay and the queue,
    // and the admission gate judges every plain upload.
    UploadCoordinator& bind(const Workspace& workspace);
    // Ends the queues (and their waiting sealed uploads) of every workspace not in the set:
    // the open workspace tabs.
    void keepOnly(const QSet<QString>& workspaceIds);
    // Ends every queue.
    void teardownAll();

    // Tests: another socket, another reader.
    void setTransportFactory(UploadCoordinator::MakeTransport make) {
        m_makeTransport = std::move(make);
    }
    void setReader(WorkerRunner reader) { m_reader = std::move(reader); }

private:
    // The live session a queue is bound to now; the callbacks given to the queue and its
    // relay read it, so binding the queue to a new session changes them all.
    struct Binding {
        QPointer<WorkspaceSession> session;
    };
    struct Held {
        std::shared_ptr<Binding> binding;
        std::shared_ptr<DeferredEncryptedUploadRelay> relay;
        // Owned; deleted later, as the views of a closing page may still point at it.
        QPointer<UploadCoordinator> queue;
    };

    Held& ensure(const Workspace& workspace);
    void rebind(Held& held, WorkspaceSession& session);
    void follow(UploadCoordinator& queue);
    static void drop(Held& held);

    AppModel& m_model;
    SessionStore& m_sessions;
    UploadCalls m_calls;
    Clock& m_clock;
    UploadCoordinator::MakeTransport m_makeTransport;
    WorkerRunner m_reader;
    std::map<QString, Held> m_held;
};

}  // namespace varnu
