/*
 * Carries an encrypted workspace's terminal between a web socket and a shell. Each attach pairs
 * the socket with its own agent crypto and wires three paths: shell output goes out sealed, the
 * shell's exit closes the socket, and incoming frames are either answered directly or opened by
 * the crypto and written to the shell. The pairs are kept by workspace so that later invalidations
 * and refusals reach open sockets, while stored refusals and the last device key shape attaches
 * still to come. The development routes drive the same methods.
 */
#include "devserver/E2EAttach.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include "devserver/AttachArea.h"
#include "devserver/DevServer.h"
#include "devserver/HostKeys.h"
#include "devserver/PtyShell.h"
#include "devserver/UploadArea.h"

namespace varnu::dev {
namespace {

QString frameText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Sealed output goes out in pieces no larger than an agent seals at once.
constexpr qsizetype kSealedChunk = 16 * 1024;

}  // namespace

TranscriptFeed::Sealer transcriptSealer(std::shared_ptr<SimulatedAgentCrypto> agent) {
    return [agent = std::move(agent)](const QString& type,
                                      const QJsonObject& body) -> std::optional<QString> {
        // Returns nullopt until a key is installed, so transcript text is never handed back
        // unsealed.
        if (!agent->hasKey())
            return std::nullopt;
        return agent->sealTranscript(type, QJsonDocument(body).toJson(QJsonDocument::Compact));
    };
}

void E2EAttachArea::attach(DevServer& server, QWebSocket* ws, const QString& workspaceId,
                           const SimulatedHostKeys& keys, PtyShell* shell, bool sealedSnapshot) {
    auto agent = std::make_shared<SimulatedAgentCrypto>(workspaceId, keys);
    // Opened uploads land in the workspace's uploads folder, as plain ones do.
    agent->storeUpload = [&server, workspaceId](const SimulatedAgentCrypto::Upload& upload) {
        const UploadArea::Stored stored =
            server.area<UploadArea>().store(server, workspaceId, upload.filename, upload.data);
        return SimulatedAgentCrypto::UploadResult{stored.path, stored.relPath, stored.error};
    };
    // A refusal set earlier must be applied here, because refuseHellos only updates links that
    // already exist.
    if (auto it = m_refusals.find(workspaceId); it != m_refusals.end()) {
        agent->refuseReason = it->reason;
        if (!it->message.isEmpty())
            agent->refuseMessage = it->message;
    }
    m_links[workspaceId].append(Link{ws, agent});
    AttachArea& attach = server.area<AttachArea>();
    // Notes each frame before sending it, so relayed keeps the order of sending. It captures this,
    // so the area must outlive the socket's signals.
    auto send = [this, ws](const QString& text) {
        relayed << text;
        ws->sendTextMessage(text);
    };
    // Output made while no key is installed is lost for this socket, as on a real agent;
    // the client asks for a snapshot once its key is ready.
    QObject::connect(shell, &PtyShell::output, ws, [agent, send](const QString& text) {
        if (!agent->hasKey())
            return;
        // Pieces are cut by bytes, not characters: 40000 bytes go out as 16384, 16384 and 7232. A
        // multi-byte character may straddle two frames, so the receiver has to join bytes before
        // decoding.
        const QByteArray bytes = text.toUtf8();
        for (qsizetype at = 0; at < bytes.size(); at += kSealedChunk)
            send(agent->sealOutput(bytes.mid(at, kSealedChunk)));
    });
    // The error frame goes first, since nothing can be sent after the close.
    QObject::connect(shell, &PtyShell::exited, ws, [ws, send] {
        send(frameText(
            {{"type", "error"}, {"code", "session_gone"}, {"message", "the shell exited"}}));
        ws->close(QWebSocketProtocol::CloseCode(4500), "session_gone");
    });
    // The socket can outlive the shell. The guard then turns null, and the handler below records
    // incoming frames but does nothing more with them.
    QPointer<PtyShell> guard(shell);
    // Shared so that the handler and the "attached" frame count on one sequence: if "attached"
    // takes 1, the first requested snapshot gets 2.
    auto snapshotSeq = std::make_shared<qint64>(0);
    TranscriptFeed& transcript = server.area<TranscriptFeed>();
    QObject::connect(
        ws, &QWebSocket::textMessageReceived, ws,
        [this, &attach, &transcript, ws, guard, agent, send, snapshotSeq,
         workspaceId](const QString& text) {
            attach.received << text;
            if (!guard)
                return;
            // Text that is not a JSON object gives an empty type, which matches none of the named
            // types below; unless the transcript feed takes it, the agent crypto gets it as raw
            // text.
            const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = f.value("type").toString();
            if (transcript.handle(ws, workspaceId, type, qint64(f.value("before").toDouble()),
                                  transcriptSealer(agent))) {
                return;
            } else if (type == "resize") {
                guard->resize(f.value("cols").toInt(), f.value("rows").toInt());
            } else if (type == "ping") {
                send(frameText(
                    {{"type", "pong"}, {"seq", f.value("seq")}, {"agentStatus", "online"}}));
            } else if (type == "snapshot.request") {
                // Without a key the request is dropped rather than answered in clear, so the
                // client has to ask again later.
                if (!agent->hasKey())
                    return;
                // The same number goes into the seal and the outer frame; both must use this one
                // value.
                const qint64 seq = ++*snapshotSeq;
                const QJsonObject enc =
                    QJsonDocument::fromJson(agent->sealEnvelope(guard->replay().toUtf8(),
                                                                "workspace.output.snapshot", seq))
                        .object();
                send(frameText({{"type", "snapshot"}, {"enc", enc}, {"seq", seq}}));
            } else {
                // Inputs from earlier frames stay in the list and were already written to the
                // shell, so only those added by this call are new: with 3 held and 1 opened now,
                // just index 3 is written.
                const qsizetype before = agent->inputs.size();
                const QStringList answers = agent->handleClientFrame(text);
                for (qsizetype i = before; i < agent->inputs.size(); ++i)
                    guard->write(agent->inputs.at(i));
                for (const QString& answer : answers)
                    send(answer);
                // Kept beyond this socket, so that the next attach can seal its screen before any
                // hello. The last device heard replaces the one before.
                if (agent->hasKey())
                    m_devices.insert(workspaceId, agent->devicePub());
            }
        });
    QJsonObject attached{{"type", "attached"}};
    // With no device remembered there is no key to seal to, so "attached" goes out without a
    // screen even when one was asked for.
    if (const QByteArray device = m_devices.value(workspaceId);
        sealedSnapshot && !device.isEmpty()) {
        const qint64 seq = ++*snapshotSeq;
        attached.insert("enc", agent->sealSnapshotAhead(device, shell->replay().toUtf8(), seq));
        attached.insert("seq", seq);
    }
    send(frameText(attached));
}

void E2EAttachArea::invalidate(const QString& workspaceId, const QString& reason) {
    for (const Link& link : m_links.value(workspaceId)) {
        // A link stays listed after its socket has closed or been destroyed, hence both tests.
        if (!link.socket || link.socket->state() != QAbstractSocket::ConnectedState)
            continue;
        const QString frame = link.agent->invalidate(reason);
        relayed << frame;
        link.socket->sendTextMessage(frame);
    }
}

// The stored refusal covers sockets yet to attach, the loop those already linked; nullopt clears
// both. Changing just one would let old and new sockets answer hellos differently.
void E2EAttachArea::refuseHellos(const QString& workspaceId, std::optional<Refusal> refusal) {
    if (refusal)
        m_refusals.insert(workspaceId, *refusal);
    else
        m_refusals.remove(workspaceId);
    for (const Link& link : m_links.value(workspaceId)) {
        link.agent->refuseReason = refusal ? std::optional<QString>(refusal->reason) : std::nullopt;
        link.agent->refuseMessage = refusal && !refusal->message.isEmpty()
                                        ? std::optional<QString>(refusal->message)
                                        : std::nullopt;
    }
}

void E2EAttachArea::rotateHostKey(DevServer& server, const QString& hostId) {
    // Replaces the stored keys, or adds them for a host that had none, and sends nothing to any
    // socket.
    server.area<HostKeysArea>().keys[hostId] = SimulatedHostKeys::generate();
}

QList<std::shared_ptr<SimulatedAgentCrypto>> E2EAttachArea::agents(
    const QString& workspaceId) const {
    QList<std::shared_ptr<SimulatedAgentCrypto>> out;
    for (const Link& link : m_links.value(workspaceId))
        if (link.socket && link.socket->state() == QAbstractSocket::ConnectedState)
            out << link.agent;
    return out;
}

void registerE2EAttachRoutes(DevServer& server) {
    // Development-only levers, for trying the client's answers by hand.
    server.route("POST", "dev/e2e/hosts/{id}/rotate", [&server](const Request& req) {
        E2EAttachArea::rotateHostKey(server, req.param("id"));
        return Response::empty();
    });
    server.route("POST", "dev/e2e/workspaces/{id}/invalidate", [&server](const Request& req) {
        const QString reason = req.object().value("reason").toString("mac_fail");
        server.area<E2EAttachArea>().invalidate(req.param("id"), reason);
        return Response::empty();
    });
    server.route("POST", "dev/e2e/workspaces/{id}/refuse", [&server](const Request& req) {
        // A missing or empty reason clears the refusal, so posting {} undoes an earlier one.
        const QString reason = req.object().value("reason").toString();
        server.area<E2EAttachArea>().refuseHellos(
            req.param("id"), reason.isEmpty()
                                 ? std::nullopt
                                 : std::optional<E2EAttachArea::Refusal>(E2EAttachArea::Refusal{
                                       reason, req.object().value("message").toString()}));
        return Response::empty();
    });
}

}  // namespace varnu::dev
