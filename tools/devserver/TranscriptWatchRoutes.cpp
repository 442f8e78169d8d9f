// The read-only transcript watch socket of a shared conversation: the transcript requests
// a reader may send, pings, and the closes a test scripts (a refusal per connection, a token
// the server rejects). A reader that sends anything else is closed with "read_only". On an
// encrypted workspace the reader says hello to the host's agent, which answers with a key
// for the reader's device and seals the transcript under it.
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/E2EAttach.h"
#include "devserver/HostKeys.h"
#include "devserver/Routes.h"
#include "devserver/TranscriptFeed.h"
#include "devserver/TranscriptWatchArea.h"

namespace varnu::dev {

void registerTranscriptWatchRoutes(DevServer& server) {
    server.socket("workspaces/{id}/transcript", [&server](QWebSocket* ws, const Request& req) {
        TranscriptWatchArea& area = server.area<TranscriptWatchArea>();
        const QString id = req.param("id");
        const QString token = req.bearer();
        ++area.connections;
        area.tokens << token;
        const bool tokenOk = area.acceptToken
                                 ? area.acceptToken(token)
                                 : std::holds_alternative<Caller>(callerOf(server, req));
        if (!tokenOk) {
            ws->close(QWebSocketProtocol::CloseCode(4401), "unauthenticated");
            return;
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
            [&area, &feed, ws, id, agent, seal](const QString& text) {
                area.received << text;
                const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
                const QString type = f.value("type").toString();
                if (type == u"ping") {
                    ws->sendTextMessage(QStringLiteral(R"({"type":"pong"})"));
                } else if (type == u"hello") {
                    if (!area.helloAnswer.isEmpty()) {
                        ws->sendTextMessage(area.helloAnswer);
                    } else if (agent) {
                        for (const QString& answer : agent->handleClientFrame(text))
                            ws->sendTextMessage(answer);
                    }
                } else if (!feed.handle(ws, id, type, qint64(f.value("before").toDouble()), seal)) {
                    ws->close(QWebSocketProtocol::CloseCode(4403), "read_only");
                }
            });
    });
}

}  // namespace varnu::dev
