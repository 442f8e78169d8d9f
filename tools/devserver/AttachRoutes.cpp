/*
 * Serves the WebSocket on which a client attaches to a workspace's terminal, and holds the shells
 * behind it. An attach passes the token, the id, any scripted refusal and the shell lookup in that
 * order; a failure at any step closes the socket before it is registered. After that, shell output
 * flows to the socket as JSON frames and client frames flow back to the shell, unless the
 * encrypted channel takes the socket over. Shells, refusals and sockets share one string key, so
 * tests can script or close the agent's terminal and the plain shell separately. Shells outlive
 * their sockets, and a later attach starts from the replay.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWebSocket>

#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/DomainSupport.h"
#include "devserver/E2EAttach.h"
#include "devserver/HostKeys.h"
#include "devserver/Routes.h"
#include "devserver/Sandbox.h"
#include "devserver/TranscriptFeed.h"
#include "devserver/UploadArea.h"
#include "platform/TerminalEmulator.h"

namespace varnu::dev {

namespace {

QString frameText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Leaves `message` out when it is empty, so the client sees a missing field and not an empty
// string.
QJsonObject errorFrame(const QString& code, const QString& message) {
    QJsonObject f{{"type", "error"}, {"code", code}};
    if (!message.isEmpty())
        f.insert("message", message);
    return f;
}

// Output as an agent frames it: messages of at most 64 KiB, cut between characters (a
// surrogate pair is never split), and frames no larger either.
constexpr qsizetype kMaxFrame = 64 * 1024;

// Sends each piece as a complete JSON message of its own, so the client can append the contents in
// order. Empty text sends nothing.
void sendOutput(QWebSocket* ws, const QString& text) {
    qsizetype at = 0;
    while (at < text.size()) {
        // The 256 leaves room for the JSON around the content. This is only a first guess in
        // UTF-16 units; the size that counts is measured in UTF-8 bytes after escaping.
        qsizetype units = std::min<qsizetype>(text.size() - at, kMaxFrame - 256);
        QString frame;
        for (;;) {
            // Checked again after every halving, since the new cut may land inside a pair. A
            // single unit is left alone: going down to 0 would stop `at` from advancing.
            if (units > 1 && text.at(at + units - 1).isHighSurrogate())
                --units;
            frame = frameText(QJsonObject{{"type", "output"}, {"content", text.mid(at, units)}});
            if (frame.toUtf8().size() <= kMaxFrame || units == 1)
                break;
            // Escaping can make text much larger: 65280 ESC characters take 6 bytes each, about
            // 390 KB, so the piece shrinks to 32640, 16320 and then 8160 units, which at about 49
            // KB fits.
            units /= 2;
        }
        ws->sendTextMessage(frame);
        at += units;
    }
}

// Workspace ids become folder names in the sandbox: only plain ids are served.
bool plainId(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return pattern.match(id).hasMatch();
}

void handleClientFrame(AttachArea& area, QWebSocket* ws, PtyShell* shell, const QString& text,
                       TranscriptFeed& transcript, const QString& id) {
    // Recorded before parsing, so tests also see malformed frames. Those parse to an empty object
    // with an empty type, which matches none of the branches below.
    area.received << text;
    const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = f.value("type").toString();
    // The transcript gets the first look at each frame. The empty branch is deliberate: a frame it
    // has handled must not reach the shell as well.
    if (transcript.handle(ws, id, type, qint64(f.value("before").toDouble()))) {
    } else if (type == "input") {
        shell->write(f.value("data").toString().toUtf8());
    } else if (type == "resize") {
        shell->resize(f.value("cols").toInt(), f.value("rows").toInt());
    } else if (type == "ping") {
        // `seq` is echoed as the JSON value it came as, so the client can match the pong to its
        // ping.
        ws->sendTextMessage(frameText(
            QJsonObject{{"type", "pong"}, {"seq", f.value("seq")}, {"agentStatus", "online"}}));
    } else if (type == "snapshot.request") {
        ws->sendTextMessage(
            frameText(QJsonObject{{"type", "snapshot"}, {"content", shell->replay()}}));
    }
}

}  // namespace

AttachArea::AttachArea() {
    m_sandbox.setAutoRemove(true);
}

// The shells go before the members do, so no child is still running in the sandbox when its folder
// is removed.
AttachArea::~AttachArea() {
    for (PtyShell* s : std::as_const(m_shells))
        delete s;  // kills and reaps the child
}

PtyShell* AttachArea::shell(const QString& workspaceId, const QString& folder) {
    // `slot` refers into the hash, so assigning it updates the map. Nothing may be inserted into
    // `m_shells` while it is in use, as a rehash would leave it dangling.
    PtyShell*& slot = m_shells[workspaceId];
    // A shell that has exited is replaced, not returned, so the next attach after an exit gets a
    // fresh one.
    if (slot && !slot->running()) {
        slot->deleteLater();
        slot = nullptr;
    }
    // `folder` counts only when a shell is started here; one already running stays where it is.
    // The caller still has to check `running()`, because the start can fail.
    if (!slot)
        slot = new PtyShell(folder.isEmpty() ? m_sandbox.filePath(workspaceId) : folder, 80, 24);
    return slot;
}

namespace {
// What a person last saw of a shell: its output drawn on a terminal of the shell's size,
// the last lines that hold anything.
QString lastLines(const QString& output) {
    constexpr int kLines = 12;
    TerminalEmulator screen(24, 80, 200);
    screen.write(output.toUtf8());
    QStringList lines;
    for (int i = 0; i < screen.lineCount(); ++i)
        lines << screen.lineText(i);
    // Blank rows below the last output go first, or they could fill the twelve lines kept. With 30
    // lines left the result starts at index 18; with 5 it starts at 0.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.mid(std::max<qsizetype>(0, lines.size() - kLines)).join('\n');
}
}  // namespace

// Looks up without inserting. A shell that has exited gives null here even though `hasShell` still
// finds its entry.
PtyShell* AttachArea::runningShell(const QString& key) const {
    PtyShell* s = m_shells.value(key);
    return s && s->running() ? s : nullptr;
}

PtyShell* AttachArea::startPlainShell(const QString& workspaceId, const QString& folder) {
    const QString key = shellKey(workspaceId);
    endShell(key);  // whoever had the old one open is told it is gone
    // The fallback uses the workspace id, not the key, so the plain shell shares the agent's
    // default folder. Passing an empty folder on would give it `<id>/shell` instead.
    return shell(key, folder.isEmpty() ? m_sandbox.filePath(workspaceId) : folder);
}

std::optional<QString> AttachArea::endShell(const QString& workspaceId) {
    // Taken out of the map first, so a lookup made while the shell is ending finds no entry for
    // it.
    PtyShell* shell = m_shells.take(workspaceId);
    if (!shell)
        return std::nullopt;
    // Read before `end()`, while the shell is still intact.
    const QString last = lastLines(shell->replay());
    shell->end();
    // Deferred deletion keeps the object alive for handlers still running on its signals.
    shell->deleteLater();
    return last;
}

// Refusals are used up in the order they were queued, one per attach: with two queued, the third
// attach goes through. The emptied list stays in the map, hence the `isEmpty` check.
std::optional<AttachArea::Refusal> AttachArea::takeRefusal(const QString& workspaceId) {
    auto it = m_refusals.find(workspaceId);
    if (it == m_refusals.end() || it->isEmpty())
        return std::nullopt;
    return it->takeFirst();
}

// An empty id selects the sockets under every key. Entries are never removed from `m_sockets`, so
// destroyed and disconnected sockets are filtered out here. The result is a copy, which callers
// can walk while closing what it lists.
QList<QPointer<QWebSocket>> AttachArea::sockets(const QString& workspaceId) const {
    QList<QPointer<QWebSocket>> out;
    for (auto it = m_sockets.begin(); it != m_sockets.end(); ++it)
        if (workspaceId.isEmpty() || it.key() == workspaceId)
            for (const auto& s : it.value())
                if (s && s->state() == QAbstractSocket::ConnectedState)
                    out << s;
    return out;
}

void AttachArea::addSocket(const QString& workspaceId, QWebSocket* socket) {
    m_sockets[workspaceId].append(socket);
    // The lambda keeps `this`, so the area has to outlive the socket.
    QObject::connect(socket, &QWebSocket::disconnected, socket,
                     [this, socket] { endedWith.append(int(socket->closeCode())); });
}

void AttachArea::closeAttached(const QString& workspaceId, int closeCode, const QString& reason,
                               const QString& errorCode, const QString& message) {
    for (const auto& s : sockets(workspaceId)) {
        // The error frame has to go first, since nothing can be sent once the close has begun.
        if (!errorCode.isEmpty())
            s->sendTextMessage(frameText(errorFrame(errorCode, message)));
        s->close(QWebSocketProtocol::CloseCode(closeCode), reason);
    }
}

void AttachArea::sendError(const QString& workspaceId, const QString& code,
                           const QString& message) {
    sendRaw(workspaceId, frameText(errorFrame(code, message)));
}

void AttachArea::sendRaw(const QString& workspaceId, const QString& text) {
    for (const auto& s : sockets(workspaceId))
        s->sendTextMessage(text);
}

void registerAttachRoutes(DevServer& server) {
    server.socket("workspaces/{id}/attach", [&server](QWebSocket* ws, const Request& req) {
        AttachArea& area = server.area<AttachArea>();
        ws->setMaxAllowedIncomingMessageSize(quint64(AttachArea::kMaxMessage));
        // Replays are not cut by `sendOutput`; a large one remains a single message that the
        // socket splits into frames of this size.
        ws->setOutgoingFrameSize(quint64(kMaxFrame));
        const QString id = req.param("id");
        const QString token = req.bearer();
        // A test's `acceptToken` replaces the caller check entirely; the two are not combined.
        const bool tokenOk = area.acceptToken
                                 ? area.acceptToken(token)
                                 : std::holds_alternative<Caller>(callerOf(server, req));
        if (!tokenOk) {
            ws->sendTextMessage(frameText(errorFrame("unauthenticated", "sign in again")));
            ws->close(QWebSocketProtocol::CloseCode(4401), "unauthenticated");
            return;
        }
        if (!plainId(id)) {
            ws->close(QWebSocketProtocol::CloseCode(4404), "not_found");
            return;
        }
        // A socket of kind "shell" reaches the workspace's plain shell, which runs only once
        // it was started (POST workspaces/{id}/shell); the agent's terminal starts on demand.
        const bool plain = req.query.queryItemValue("kind") == QLatin1String("shell");
        // A plain id holds no slash, so the key `<id>/shell` cannot collide with another
        // workspace's id.
        const QString key = plain ? AttachArea::shellKey(id) : id;
        // Asked only after the token and id have passed, so an attach that fails those leaves the
        // scripted refusal for the next one.
        if (auto refusal = area.takeRefusal(key)) {
            if (!refusal->errorCode.isEmpty())
                ws->sendTextMessage(frameText(errorFrame(refusal->errorCode, refusal->message)));
            ws->close(QWebSocketProtocol::CloseCode(refusal->closeCode), refusal->closeReason);
            return;
        }
        PtyShell* shell = nullptr;
        if (plain) {
            shell = area.runningShell(key);
            if (!shell) {
                ws->sendTextMessage(frameText(errorFrame("session_gone", "no shell is running")));
                ws->close(QWebSocketProtocol::CloseCode(4500), "session_gone");
                return;
            }
        } else {
            // A workspace whose session is over has no terminal to reach until it runs again.
            if (const Workspace* w = demo(server).workspace(id); w && isTerminal(w->status)) {
                ws->sendTextMessage(frameText(errorFrame("session_gone", "the session has ended")));
                ws->close(QWebSocketProtocol::CloseCode(4500), "session_gone");
                return;
            }
            // A seeded workspace's shell starts in its folder of the simulated host.
            QString folder;
            // Without facts the folder stays empty, and `shell` falls back to one named after the
            // id in the area's sandbox.
            if (auto facts = workspaceFacts(server, id))
                folder = sandbox(server).localPath(facts->path);
            shell = area.shell(id, folder);
        }
        if (!shell->running()) {
            ws->sendTextMessage(frameText(errorFrame("attach_failed", "the shell did not start")));
            ws->close(QWebSocketProtocol::CloseCode(4500), "attach_failed");
            return;
        }
        // From here on the socket is reachable through `sockets` and its close code is recorded.
        // This comes before the encrypted branch so that both kinds of attach are covered.
        area.addSocket(key, ws);
        // An encrypted workspace's agent speaks only through its sealed channel.
        if (const Workspace* w = demo(server).workspace(id);
            w && w->e2eEnabled && hostHasX25519(server, w->agentHostId)) {
            server.area<E2EAttachArea>().attach(server, ws, id, hostKeys(server, w->agentHostId),
                                                shell, plain);
            // Returning here keeps the plain handlers and the `attached` frame below off this
            // socket, so no terminal output leaves it unsealed.
            return;
        }
        // With `ws` as context, the connection ends with the socket while the shell runs on.
        // Several sockets can follow one shell, each with its own connection.
        QObject::connect(shell, &PtyShell::output, ws,
                         [ws](const QString& text) { sendOutput(ws, text); });
        QObject::connect(shell, &PtyShell::exited, ws, [ws] {
            ws->sendTextMessage(frameText(errorFrame("session_gone", "the shell exited")));
            ws->close(QWebSocketProtocol::CloseCode(4500), "session_gone");
        });
        // The shell may be ended and deleted while the socket is still delivering messages. Those
        // are then dropped, and not passed to a replacement shell.
        QPointer<PtyShell> guard(shell);
        TranscriptFeed& transcript = server.area<TranscriptFeed>();
        QObject::connect(ws, &QWebSocket::textMessageReceived, ws,
                         [&server, &area, ws, guard, &transcript, id](const QString& text) {
                             // Frames taken by the upload area stop here, so they do not appear in
                             // `received`.
                             if (server.area<UploadArea>().handle(server, ws, id, text))
                                 return;
                             if (guard)
                                 handleClientFrame(area, ws, guard, text, transcript, id);
                         });
        // Sent after the handlers are connected, so output produced after this replay still
        // reaches the client as `output` frames.
        ws->sendTextMessage(
            frameText(QJsonObject{{"type", "attached"}, {"initialContent", shell->replay()}}));
    });
}

}  // namespace varnu::dev
