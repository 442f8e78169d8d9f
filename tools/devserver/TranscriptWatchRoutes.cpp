// The read-only transcript watch socket of a shared conversation: the transcript requests
// a reader may send, pings, and the closes a test scripts (a refusal per connection, a token
// the server rejects). Only the owner and readers of an accepted share get in; a revoke
// closes the reader's sockets with 4404. A reader that sends anything else is closed with
// "read_only". On an encrypted workspace the reader says hello to the host's agent, which
// answers with a key for the reader's own device (one registered to the reader's account)
// and seals the transcript under it.
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/E2EAttach.h"
#include "devserver/HostKeys.h"
#include "devserver/Routes.h"
#include "devserver/ShareAccess.h"
#include "devserver/TeamArea.h"
#include "devserver/TranscriptFeed.h"
#include "devserver/TranscriptWatchArea.h"

namespace varnu::dev {

namespace {

// Whether the device a hello announces is registered, unrevoked, to the user.
bool deviceOf(DevServer& server, const QString& userId, const QJsonObject& hello) {
    const QByteArray text = hello.value("devicePubB64").toString().toLatin1();
    QStringList fingerprints;
    const QByteArray::Base64Options forms[] = {
        QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals};
    for (const QByteArray::Base64Options options : forms) {
        const QByteArray raw = QByteArray::fromBase64(text, options);
        if (raw.size() == 32)
            fingerprints << QString::fromLatin1(
                QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex());
    }
    for (const DevicePubkey& d : teamArea(server).deviceKeys[userId])
        if (!d.isRevoked() && fingerprints.contains(d.fingerprint))
            return true;
    return false;
}

}  // namespace

void registerTranscriptWatchRoutes(DevServer& server) {
    server.socket("workspaces/{id}/transcript", [&server](QWebSocket* ws, const Request& req) {
        TranscriptWatchArea& area = server.area<TranscriptWatchArea>();
        const QString id = req.param("id");
        const QString token = req.bearer();
        ++area.connections;
        area.tokens << token;
        // Tests that script the token check speak for no user; otherwise the caller must be
        // the owner or an accepted reader.
        std::optional<QString> userId;
        if (!area.acceptToken) {
            const std::variant<Caller, Response> who = callerOf(server, req);
            if (const auto* caller = std::get_if<Caller>(&who))
                userId = caller->userId;
        }
        const bool tokenOk = area.acceptToken ? area.acceptToken(token) : userId.has_value();
        if (!tokenOk) {
            ws->close(QWebSocketProtocol::CloseCode(4401), "unauthenticated");
            return;
        }
        if (userId) {
            if (const std::optional<QString> refusal = watchRefusal(server, *userId, id)) {
                ws->close(QWebSocketProtocol::CloseCode(4404), *refusal);
                return;
            }
            area.readers.append({ws, *userId, id});
        }
        if (!area.refusals.isEmpty()) {
            const TranscriptWatchArea::Refusal r = area.refusals.takeFirst();
            ws->close(QWebSocketProtocol::CloseCode(r.code), r.reason);
            return;
        }
        area.sockets << ws;
        TranscriptFeed& feed = server.area<TranscriptFeed>();
        std::shared_ptr<SimulatedAgentCrypto> agent;
        if (const Workspace* w = demo(server).workspace(id);
            w && w->e2eEnabled && hostHasX25519(server, w->agentHostId))
            agent = std::make_shared<SimulatedAgentCrypto>(id, hostKeys(server, w->agentHostId));
        const TranscriptFeed::Sealer seal =
            agent ? transcriptSealer(agent) : TranscriptFeed::Sealer();
        QObject::connect(
            ws, &QWebSocket::textMessageReceived, ws,
            [&server, &area, &feed, ws, id, userId, agent, seal](const QString& text) {
                area.received << text;
                const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
                const QString type = f.value("type").toString();
                if (type == u"ping") {
                    ws->sendTextMessage(QStringLiteral(R"({"type":"pong"})"));
                } else if (type == u"hello") {
                    if (userId && agent && !deviceOf(server, *userId, f)) {
                        // Sealed only to a device of the reader's own account.
                        ws->sendTextMessage(
                            QStringLiteral(R"({"type":"transcript_state","available":false,)"
                                           R"("reason":"e2e_device_required"})"));
                    } else if (!area.helloAnswer.isEmpty()) {
                        ws->sendTextMessage(area.helloAnswer);
                    } else if (agent) {
                        for (const QString& answer : agent->handleClientFrame(text))
                            ws->sendTextMessage(answer);
                    }
                } else if (!feed.handle(ws, id, type, qint64(f.value("before").toDouble()), seal)) {
                    area.refusedInput << text;
                    ws->close(QWebSocketProtocol::CloseCode(4403), "read_only");
                }
            });
    });
}

}  // namespace varnu::dev
