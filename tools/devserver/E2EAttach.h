#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "devserver/SimulatedAgentCrypto.h"
#include "devserver/TranscriptFeed.h"

class QWebSocket;

namespace varnu::dev {

class DevServer;
class PtyShell;

// The simulated agent's half of encrypted workspaces on the attach socket: each connection
// of an encrypted workspace gets its own agent crypto, the shell's output goes out sealed,
// sealed input reaches the shell opened, and snapshots are sealed. What tests and the
// development routes script: key invalidations, refused hellos, host key rotation.
class E2EAttachArea {
public:
    // A refusal the agent answers every hello of a workspace with, until cleared.
    struct Refusal {
        QString reason;  // "no_live_session", "not_e2e", "kid_mismatch", "no_salt"...
        QString message;
    };

    // Runs `ws` as an encrypted attach of `workspaceId` on `shell`, whose host signs with
    // `keys`. Sends "attached" without any clear content. With `sealedSnapshot` (the plain
    // shell, which never asks for one) "attached" carries the shell's screen sealed to the
    // device last heard on the workspace, which its coming hello unlocks; the agent's own
    // terminal asks for its snapshot once its key is ready.
    void attach(DevServer& server, QWebSocket* ws, const QString& workspaceId,
                const SimulatedHostKeys& keys, PtyShell* shell, bool sealedSnapshot = false);

    // The agent drops its key on every encrypted socket of the workspace, for `reason`
    // ("mac_fail", "unknown_kid", "salt_drift").
    void invalidate(const QString& workspaceId, const QString& reason);
    void refuseHellos(const QString& workspaceId, std::optional<Refusal> refusal);
    // The host makes new keys: the pubkey route publishes them and new sockets sign with them.
    static void rotateHostKey(DevServer& server, const QString& hostId);

    // The agents of the workspace's open encrypted sockets.
    QList<std::shared_ptr<SimulatedAgentCrypto>> agents(const QString& workspaceId) const;

    // Every frame the relay passed, in both directions, exactly as sent.
    QStringList relayed;

private:
    struct Link {
        QPointer<QWebSocket> socket;
        std::shared_ptr<SimulatedAgentCrypto> agent;
    };
    QHash<QString, QList<Link>> m_links;
    QHash<QString, Refusal> m_refusals;
    // The X25519 key of the device whose hello was answered last, by workspace.
    QHash<QString, QByteArray> m_devices;
};

// Seals the transcript a socket is sent with that socket's agent.
TranscriptFeed::Sealer transcriptSealer(std::shared_ptr<SimulatedAgentCrypto> agent);

void registerE2EAttachRoutes(DevServer& server);

}  // namespace varnu::dev
