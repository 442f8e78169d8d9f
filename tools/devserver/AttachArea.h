#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

#include "devserver/PtyShell.h"

class QWebSocket;

namespace varnu::dev {

class DevServer;

// The simulated hosts' side of the attach sockets: one shell per workspace and kind, kept
// across attaches, in a sandbox folder per workspace; and what tests script about the sockets.
// The agent's terminal is keyed by the workspace id, the plain shell by `shellKey(id)`: the
// shells, sockets and refusals of the two never mix.
class AttachArea {
public:
    static constexpr qint64 kMaxMessage = 64LL * 1024 * 1024;

    // What the next attach of a workspace gets instead of "attached" (an error frame,
    // then a close).
    struct Refusal {
        QString errorCode;  // empty: no error frame
        QString message;
        int closeCode = 4500;
        QString closeReason;
    };

    // The key of a workspace's plain shell (a socket of kind "shell"), wherever an id goes.
    static QString shellKey(const QString& workspaceId) { return workspaceId + "/shell"; }
    // Replaces the workspace's plain shell by a new one in `folder`, as "start a shell" does.
    PtyShell* startPlainShell(const QString& workspaceId, const QString& folder);

    AttachArea();
    ~AttachArea();

    // The workspace's shell, started on first use in `folder` (a folder of its own in the
    // area's sandbox when empty).
    PtyShell* shell(const QString& workspaceId, const QString& folder = {});
    bool hasShell(const QString& workspaceId) const { return m_shells.contains(workspaceId); }
    // The shell under `key` when it runs, without starting one.
    PtyShell* runningShell(const QString& key) const;
    // Ends the workspace's shell as its agent does when the session is stopped, killed or
    // replaced: the shell is killed, each attach socket gets "session_gone" and closes.
    // Answers the last lines the shell showed, as plain text (none without a shell).
    std::optional<QString> endShell(const QString& workspaceId);
    QString sandbox() const { return m_sandbox.path(); }

    void refuseNextAttach(const QString& workspaceId, Refusal refusal) {
        m_refusals[workspaceId].append(std::move(refusal));
    }
    std::optional<Refusal> takeRefusal(const QString& workspaceId);

    // Sends an error frame (when `errorCode` is set) on every attach socket of the
    // workspace (all when empty), then closes them with `closeCode` and `reason`.
    void closeAttached(const QString& workspaceId, int closeCode, const QString& reason = {},
                       const QString& errorCode = {}, const QString& message = {});
    // Sends one error frame on the workspace's sockets, leaving them open.
    void sendError(const QString& workspaceId, const QString& code, const QString& message = {});
    // Sends a raw text frame on the workspace's sockets.
    void sendRaw(const QString& workspaceId, const QString& text);

    // Sockets attached per workspace, and every client frame received (for assertions).
    QList<QPointer<QWebSocket>> sockets(const QString& workspaceId) const;
    void addSocket(const QString& workspaceId, QWebSocket* socket);
    QStringList received;
    // The close code each attached socket ended with, as this side saw it (1006 when the
    // client dropped the connection without a close frame), in the order they ended.
    QList<int> endedWith;
    // Replaces the bearer check (default: the control plane's own caller check).
    std::function<bool(const QString& token)> acceptToken;

private:
    QTemporaryDir m_sandbox;
    QHash<QString, PtyShell*> m_shells;
    QHash<QString, QList<Refusal>> m_refusals;
    QHash<QString, QList<QPointer<QWebSocket>>> m_sockets;
};

}  // namespace varnu::dev
