// A live channel, bare, under the upload socket of a plain workspace, or under the read-only
// watch of a shared conversation, against a loopback WebSocket server written byte by byte,
// driven by a script: connects (with a token or without), server messages of hostile text
// whole or in fragments, pings, binary and malformed frames (reserved bits and opcodes, a
// control frame too long or fragmented, a continuation out of place, a message over the
// limit), server closes with any code and with or without a reason, closes from this side,
// reconnect waits, the heartbeat's visibility and health, time passing; for the upload socket also
// "attached", errors, and acknowledgements for the upload it began, for one finished or cancelled,
// for ids never used and twice, before and after the wait for them starts; for the watch,
// transcript, state and error frames with hostile fields, closes with the watch's own reasons, the
// share opened and closed again, and frames the reader tries to send.
//
// A server step of the bare channel or the watch ends with a marker message, and the target
// runs the event loop until it was handed on or the connection ended (the upload socket shows
// nothing it reads: the loop runs the turns that deliver the bytes). Checked: the channel
// hands on exactly the text messages the server sent on the current connection, in order, each
// once, and nothing after the connection's close; that close comes at most once, with the socket
// already let go and the heartbeat stopped, and carries the code and reason of a valid
// close frame; after closeSocket() the channel has no socket, holds nothing and says
// nothing until the next connect; a ping goes out only on a socket; once everything sent
// was handled nothing waits in the channel. The upload socket never keeps more than one
// early acknowledgement, keeps one only for an upload it began and nobody waited for yet,
// hands each wait only its own upload's acknowledgement, and keeps none after a close. The
// watch feeds its conversation only transcript frames the server sent on the current
// connection, in order, and nothing once closed; a watch that closed stays closed, with a
// label, until it is opened again; its reconnect count stays within the policy's tries.

#include <fuzzer/FuzzedDataProvider.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <memory>

#include "attach/ConversationLink.h"
#include "attach/LiveChannel.h"
#include "attach/TranscriptWatchSession.h"
#include "common/FuzzCheck.h"
#include "common/FuzzTask.h"
#include "features/uploads/UploadAttachSocket.h"
#include "live_channel/Loopback.h"
#include "wire/Endpoints.h"
#include "wire/WireUploads.h"

using namespace varnu;
using namespace varnu::fuzz;

namespace {

// The bare channel, with handlers that check what it hands on.
struct ChannelRun {
    FuzzedDataProvider& in;
    Shared shared;
    std::unique_ptr<LiveChannel> channel;

    // The current connection.
    QList<QByteArray> texts;
    int received = 0;
    bool closed = false;
    bool quiet = true;  // closed from this side (or never opened): nothing may be said
    bool broken = false;
    QString token;  // the current connection's
    int marks = 0;
    bool ready = true;
    int signedOut = 0;

    ChannelRun(FuzzedDataProvider& input, Raw& server) : in(input), shared(server) {
        channel = std::make_unique<LiveChannel>(shared.auth, shared.clock, [this](int seq) {
            FUZZ_CHECK(channel->hasSocket());
            return ClientFrame::ping(seq).encode();
        });
        channel->setMaxMessage(kMaxMessage);
        LiveChannel::Handlers h;
        h.received = [this](QByteArray& text) -> std::optional<QCoro::Task<>> {
            FUZZ_CHECK(!quiet && !closed);
            FUZZ_CHECK(received < texts.size());
            FUZZ_CHECK(text == texts[received]);
            ++received;
            return std::nullopt;
        };
        h.closed = [this](int code, const std::optional<QString>& reason) {
            FUZZ_CHECK(!quiet && !closed);
            FUZZ_CHECK(!channel->hasSocket());
            FUZZ_CHECK(!channel->heartbeatRunning());
            closed = true;
            lastClose = {code, reason};
        };
        h.opened = [this] {
            texts.clear();
            received = 0;
            closed = false;
            quiet = false;
            broken = false;
            token = shared.auth.token.value_or(QString());
        };
        h.signedOut = [this] { ++signedOut; };
        h.reconnectDue = [this] {
            shared.nextToken(in);
            channel->connectTo(shared.server.url(), false);
        };
        h.ready = [this] { return ready; };
        channel->setHandlers(std::move(h));
    }
    ~ChannelRun() {
        channel.reset();
        turns(4);
    }

    std::optional<std::pair<int, std::optional<QString>>> lastClose;

    // The server took the current connection and answered its upgrade.
    bool serverReady() {
        if (quiet || closed || !channel->hasSocket())
            return false;
        return spin([&] { return closed || shared.holds(token); }) && !closed;
    }

    // Sends a marker and waits until it was handed on or the connection ended.
    void sync() {
        ServerScript script{in, shared.server, texts, broken};
        script.text(QByteArray("mark-") + QByteArray::number(++marks));
        broken = script.broken;
        // After a frame the client must refuse, only the connection's end will do.
        FUZZ_CHECK(spin([&] { return closed || (!broken && received == texts.size()); }));
        turns(2);
        FUZZ_CHECK(channel->backlog() == 0);
    }

    // Mostly text the client takes (the input's bytes read as UTF-8), sometimes raw bytes.
    QByteArray message() {
        const bool raw = in.ConsumeIntegralInRange(0, 3) == 0;
        const QByteArray bytes =
            QByteArray::fromStdString(in.ConsumeRandomLengthString(kMaxMessage + 64));
        return raw ? bytes : QString::fromUtf8(bytes).toUtf8();
    }

    void serverSends() {
        if (!serverReady())
            return;
        ServerScript script{in, shared.server, texts, broken};
        const int count = in.ConsumeIntegralInRange(1, 4);
        for (int i = 0; i < count; ++i) {
            if (in.ConsumeIntegralInRange(0, 3) == 0)
                script.hostileFrame();
            else
                script.text(message());
        }
        broken = script.broken;
        sync();
    }

    void serverCloses() {
        if (!serverReady())
            return;
        const bool brokenBefore = broken;
        QByteArray body;
        std::optional<int> expected;
        QByteArray reason;
        const int shape = in.ConsumeIntegralInRange(0, 3);
        if (shape == 1) {
            body = "x";  // one byte: no code and no room for one
        } else if (shape >= 2) {
            const int code = shape == 2 ? in.ConsumeIntegralInRange(0, 0xFFFF)
                                        : in.ConsumeIntegralInRange(999, 1015);
            reason = QByteArray::fromStdString(in.ConsumeRandomLengthString(123));
            body = closeBody(code, reason);
            if (WebSocketFrameReader::isValidUtf8(reason))
                expected = reportedCode(code);
        }
        shared.server.queue(Raw::frame(true, Raw::close, body));
        FUZZ_CHECK(spin([&] { return closed; }));
        FUZZ_CHECK(!channel->hasSocket());
        if (!brokenBefore && shape == 0)
            FUZZ_CHECK(lastClose && lastClose->first == 0 && !lastClose->second);
        if (!brokenBefore && expected) {
            FUZZ_CHECK(lastClose && lastClose->first == *expected);
            const std::optional<QString> said =
                reason.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(reason));
            FUZZ_CHECK(lastClose->second == said);
        }
    }

    void step() {
        switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0:
                shared.nextToken(in);
                channel->connectTo(shared.server.url(), in.ConsumeBool());
                break;
            case 1:
            case 2:
            case 3:
                serverSends();
                break;
            case 4:
                serverCloses();
                break;
            case 5:
                channel->closeSocket();
                quiet = true;
                FUZZ_CHECK(!channel->hasSocket());
                FUZZ_CHECK(!channel->heartbeatRunning());
                FUZZ_CHECK(channel->backlog() == 0);
                turns(4);
                break;
            case 6:
                shared.clock.advance(
                    std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 70'000)));
                break;
            case 7:
                switch (in.ConsumeIntegralInRange(0, 4)) {
                    case 0:
                        channel->appVisibilityChanged(in.ConsumeBool());
                        break;
                    case 1:
                        channel->paneWentOffScreen();
                        break;
                    case 2:
                        channel->paneCameOnScreen();
                        break;
                    case 3:
                        channel->viewportChanged(in.ConsumeIntegralInRange(0, 400),
                                                 in.ConsumeIntegralInRange(0, 200));
                        break;
                    default:
                        channel->jiggleOnce(in.ConsumeIntegralInRange(1, 30));
                        break;
                }
                break;
            case 8:
                if (in.ConsumeBool())
                    channel->backoff(in.ConsumeIntegralInRange(0, 20'000));
                else
                    channel->scheduleReconnect(in.ConsumeIntegralInRange(0, 20'000));
                break;
            default:
                switch (in.ConsumeIntegralInRange(0, 3)) {
                    case 0:
                        channel->setHealth(LiveChannel::Health(in.ConsumeIntegralInRange(0, 2)));
                        break;
                    case 1:
                        channel->resumeHeartbeat(in.ConsumeBool());
                        break;
                    case 2:
                        channel->pauseHeartbeat();
                        break;
                    default:
                        ready = !ready;
                        break;
                }
                break;
        }
        turns(2);
        FUZZ_CHECK(!channel->heartbeatRunning() || channel->hasSocket());
        FUZZ_CHECK(channel->attempt() >= 0);
    }
};

// The upload socket, used as the upload queue uses it: one upload at a time, begun, then
// its acknowledgement awaited or the upload dropped before the next begins.
struct UploadRun {
    FuzzedDataProvider& in;
    Shared shared;
    std::unique_ptr<UploadAttachSocket> socket;
    std::shared_ptr<fuzz::TaskOutcome<void>> opening;
    QString token;       // the current connection's
    bool live = false;   // the server holds the socket's connection
    bool stale = false;  // bytes of a connection that ended may reach a later one
    int uploads = 0;
    QStringList begun;               // every upload id begun on the socket
    std::optional<QString> current;  // the upload begun and not yet awaited or dropped
    bool ackedEarly = false;         // the server acknowledged `current` before its wait
    struct Waiting {
        QString id;
        std::shared_ptr<fuzz::TaskOutcome<UploadAckFrame>> outcome;
    };
    std::vector<Waiting> waits;

    UploadRun(FuzzedDataProvider& input, Raw& server) : in(input), shared(server) {
        socket =
            std::make_unique<UploadAttachSocket>(shared.auth, shared.clock, QStringLiteral("w1"));
    }
    ~UploadRun() {
        socket.reset();
        turns(4);
    }

    void open() {
        const bool wasLive = live;
        shared.nextToken(in);
        const QString asked = shared.auth.token.value_or(QString());
        opening = fuzz::startTask(socket->open());
        if (spin([&] { return shared.holds(asked) || opening->done; }, 2000) &&
            shared.holds(asked)) {
            token = asked;
            live = true;
        } else if (!(opening->done && socket->attached() && wasLive)) {
            live = false;  // no connection, or an attached one kept
        }
    }

    bool serverReady() const { return live && shared.holds(token); }

    // The socket hands on nothing this target can see: the server's bytes are written, then
    // the loop runs the turns that read them and pump them through.
    void deliver(const QByteArray& wire) {
        shared.server.queue(wire);
        if (!spin([&] { return shared.server.pendingBytes() == 0; }, 500)) {
            stale = true;
            live = false;
        }
        turns(12);
    }

    QString pickId() {
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0:
            case 1:
                if (current)
                    return *current;
                [[fallthrough]];
            case 2:
                if (!begun.isEmpty())
                    return begun[in.ConsumeIntegralInRange<qsizetype>(0, begun.size() - 1)];
                [[fallthrough]];
            case 3:
                return QString::fromUtf8(in.ConsumeRandomLengthString(16));
            default:
                return QStringLiteral("0123456789abcdef0123456789abcdef");
        }
    }

    void serverSends() {
        if (!serverReady())
            return;
        QJsonObject frame;
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0:
                frame = {{"type", "attached"}};
                break;
            case 1:
                frame = {{"type", "error"}};
                if (in.ConsumeBool())
                    frame.insert("code", QString::fromUtf8(in.ConsumeRandomLengthString(16)));
                break;
            case 2: {
                QByteArray text = QByteArray::fromStdString(in.ConsumeRandomLengthString(300));
                const bool binary = in.ConsumeBool();
                deliver(Raw::frame(true, binary ? Raw::binary : Raw::text, text));
                // A frame the socket may refuse may end the connection.
                if (binary || !WebSocketFrameReader::isValidUtf8(text))
                    live = false;
                return;
            }
            default: {
                const QString id = pickId();
                frame = {{"type", "upload_ack"}, {"uploadId", id}};
                if (in.ConsumeBool())
                    frame.insert("path", QString::fromUtf8(in.ConsumeRandomLengthString(20)));
                if (in.ConsumeIntegralInRange(0, 5) == 0)
                    frame.insert("error", QStringLiteral("refused"));
                if (current && id == *current && !id.isEmpty())
                    ackedEarly = true;
                break;
            }
        }
        deliver(Raw::frame(true, Raw::text, QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    }

    void serverCloses() {
        if (!serverReady())
            return;
        const int code = in.ConsumeIntegralInRange(0, 0xFFFF);
        const QByteArray reason = QByteArray::fromStdString(in.ConsumeRandomLengthString(40));
        deliver(Raw::frame(true, Raw::close,
                           in.ConsumeBool() ? closeBody(code, reason) : QByteArray()));
        live = false;
        if (current) {
            socket->discardAck(*current);  // the queue drops an upload whose socket ended
            current.reset();
            ackedEarly = false;
        }
    }

    void beginUpload() {
        if (current) {
            socket->discardAck(*current);
            current.reset();
        }
        const QString id = QStringLiteral("up-%1").arg(++uploads);
        try {
            socket->send(UploadFrame::begin(id, QStringLiteral("f.txt"), 1, 1));
        } catch (const UploadFailure&) {
            return;
        }
        begun << id;
        current = id;
        ackedEarly = false;
    }

    void awaitCurrent() {
        if (!current)
            return;
        const bool early = ackedEarly;
        const int keptBefore = socket->earlyAckCount();
        auto outcome = fuzz::startTask(socket->awaitAck(
            *current, std::chrono::milliseconds(in.ConsumeIntegralInRange(1, 60'000)),
            std::make_shared<UploadCancel>()));
        // An ack kept early is handed over at once, and only then.
        if (outcome->done && outcome->value)
            FUZZ_CHECK(early && keptBefore == 1);
        FUZZ_CHECK(socket->earlyAckCount() == 0);
        waits.push_back({*current, outcome});
        current.reset();
        ackedEarly = false;
    }

    void step() {
        switch (in.ConsumeIntegralInRange(0, 8)) {
            case 0:
                open();
                break;
            case 1:
            case 2:
                serverSends();
                break;
            case 3:
                serverCloses();
                break;
            case 4:
                socket->close();
                current.reset();
                live = false;
                FUZZ_CHECK(socket->earlyAckCount() == 0);
                FUZZ_CHECK(!socket->attached());
                turns(4);
                break;
            case 5:
                beginUpload();
                break;
            case 6:
                awaitCurrent();
                break;
            case 7:
                if (current) {
                    socket->discardAck(*current);
                    current.reset();
                    FUZZ_CHECK(socket->earlyAckCount() == 0);
                }
                break;
            default:
                shared.clock.advance(
                    std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 70'000)));
                break;
        }
        turns(2);
        check();
    }

    void check() {
        const int kept = socket->earlyAckCount();
        FUZZ_CHECK(kept <= 1);
        // Kept only for the upload begun and not yet waited for, which the server answered.
        if (kept == 1)
            FUZZ_CHECK(current && (ackedEarly || stale));
        for (const Waiting& w : waits)
            if (w.outcome->done && w.outcome->value)
                FUZZ_CHECK(w.outcome->value->uploadId == w.id);
    }
};

// The read-only watch of a shared conversation on its own socket, fed into a conversation
// that records what reaches it.
struct WatchRun {
    using Kind = TranscriptWatchSession::State::Kind;

    struct Conversation final : ConversationLink {
        WatchRun* run = nullptr;
        bool attached = false;
        bool visible = false;
        void setEncrypted(bool) override {}
        void setAttached(bool on) override {
            attached = on;
            if (on)
                run->connectionStarted();
        }
        void setKeyReady(bool) override {}
        void subscribe() override {}
        void ingest(const QByteArray& frame) override { run->ingested(frame); }
        void show() override { visible = true; }
        void hide() override { visible = false; }
        bool isVisible() const override { return visible; }
    };

    FuzzedDataProvider& in;
    Shared shared;
    Conversation conversation;
    std::unique_ptr<TranscriptWatchSession> session;

    // The current connection: the transcript frames the server sent on it, in order, and how
    // many of them reached the conversation; a frame may be dropped, never reordered or made up.
    QList<QByteArray> frames;
    qsizetype next = 0;
    int connectionsBefore = 0;
    QString token;
    bool quiet = true;  // closed by the reader: nothing reaches the conversation
    int marks = 0;

    WatchRun(FuzzedDataProvider& input, Raw& server) : in(input), shared(server) {
        conversation.run = this;
        session = std::make_unique<TranscriptWatchSession>(shared.auth, shared.clock, conversation);
        session->setSocketUrl([this](const QString&) { return shared.server.url(); });
    }
    ~WatchRun() {
        session.reset();
        turns(4);
    }

    void connectionStarted() {
        frames.clear();
        next = 0;
        connectionsBefore = shared.server.connections();
        token = shared.auth.token.value_or(QString());
        FUZZ_CHECK(!quiet);
    }

    void ingested(const QByteArray& frame) {
        FUZZ_CHECK(!quiet);
        while (next < frames.size() && frames[next] != frame)
            ++next;
        FUZZ_CHECK(next < frames.size());
        ++next;
    }

    bool watching() const { return session->state().kind == Kind::watching; }

    bool serverReady() {
        if (!watching())
            return false;
        return spin([&] {
                   return !watching() ||
                          (shared.server.connections() > connectionsBefore && shared.holds(token));
               }) &&
               watching();
    }

    QByteArray frame() {
        static const char* const types[] = {"transcript_page",
                                            "transcript_events",
                                            "transcript_state",
                                            "error",
                                            "session_key_refused",
                                            "attached",
                                            "pong"};
        QJsonObject o{{"type", types[in.ConsumeIntegralInRange(0, 6)]}};
        const int fields = in.ConsumeIntegralInRange(0, 3);
        static const char* const keys[] = {"available", "reason", "code", "seq", "events", "type"};
        for (int i = 0; i < fields; ++i) {
            const QString key = keys[in.ConsumeIntegralInRange(0, 5)];
            switch (in.ConsumeIntegralInRange(0, 3)) {
                case 0:
                    o.insert(key, in.ConsumeBool());
                    break;
                case 1:
                    o.insert(key, in.ConsumeIntegral<int>());
                    break;
                default:
                    o.insert(key, QString::fromUtf8(in.ConsumeRandomLengthString(24)));
                    break;
            }
        }
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    void serverSends() {
        if (!serverReady())
            return;
        ServerScript script{in, shared.server, frames, false};
        bool broken = false;
        const int count = in.ConsumeIntegralInRange(1, 4);
        for (int i = 0; i < count; ++i) {
            if (in.ConsumeIntegralInRange(0, 4) == 0) {
                script.broken = false;
                script.hostileFrame();
                broken = broken || script.broken;
                continue;
            }
            const QByteArray text =
                in.ConsumeIntegralInRange(0, 5) == 0
                    ? QByteArray::fromStdString(in.ConsumeRandomLengthString(300))
                    : frame();
            shared.server.queue(Raw::frame(true, Raw::text, text));
            if (!WebSocketFrameReader::isValidUtf8(text))
                broken = true;
            else if (!broken)
                frames << text;
        }
        const QByteArray mark =
            "{\"type\":\"transcript_events\",\"mark\":" + QByteArray::number(++marks) + "}";
        shared.server.queue(Raw::frame(true, Raw::text, mark));
        frames << mark;
        // The marker reaches the conversation, or the connection ends.
        FUZZ_CHECK(spin([&] { return !watching() || (!broken && next == frames.size()); }));
    }

    void serverCloses() {
        if (!serverReady())
            return;
        const int code = in.ConsumeBool() ? in.ConsumeIntegralInRange(4000, 4999)
                                          : in.ConsumeIntegralInRange(0, 0xFFFF);
        static const char* const reasons[] = {
            "", "revoked", "not_found", "read_only", "blocked", "suspended", "e2e_device_required"};
        QByteArray reason = reasons[in.ConsumeIntegralInRange(0, 6)];
        if (in.ConsumeBool())
            reason = QByteArray::fromStdString(in.ConsumeRandomLengthString(40));
        shared.server.queue(Raw::frame(
            true, Raw::close,
            in.ConsumeIntegralInRange(0, 5) == 0 ? QByteArray() : closeBody(code, reason)));
        FUZZ_CHECK(spin([&] { return !watching(); }));
    }

    void step() {
        const TranscriptWatchSession::State before = session->state();
        bool reopened = false;
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0: {
                shared.nextToken(in);
                TranscriptShare share;
                share.id = QStringLiteral("s1");
                share.workspaceId = QStringLiteral("w1");
                if (in.ConsumeIntegralInRange(0, 5) == 0)
                    share.blockedReason = QString::fromUtf8(in.ConsumeRandomLengthString(16));
                quiet = false;
                reopened = true;
                session->open(share);
                break;
            }
            case 1:
            case 2:
                serverSends();
                break;
            case 3:
                serverCloses();
                break;
            case 4:
                quiet = true;
                session->close();
                FUZZ_CHECK(session->state().kind == Kind::idle);
                reopened = true;
                break;
            case 5:
                shared.clock.advance(
                    std::chrono::milliseconds(in.ConsumeIntegralInRange(0, 20'000)));
                break;
            case 6:
                if (in.ConsumeBool())
                    conversation.show();
                else
                    conversation.hide();
                break;
            default:
                session->send(QString::fromUtf8(frame()));
                break;
        }
        turns(2);
        const TranscriptWatchSession::State& now = session->state();
        // A watch that closed stays closed until it is opened or closed again.
        if (before.kind == Kind::closed && !reopened)
            FUZZ_CHECK(now == before);
        FUZZ_CHECK(session->attempt() >= 0 &&
                   session->attempt() <= TranscriptWatchSession::kMaxAttempts);
        if (now.kind == Kind::reconnecting)
            FUZZ_CHECK(now.attempt >= 1 && now.attempt <= TranscriptWatchSession::kMaxAttempts);
        if (now.kind == Kind::closed)
            FUZZ_CHECK(!now.label.isEmpty());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "live_channel";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Raw* server = [] {
        auto* s = new Raw;
        const QUrl base = s->url(QString());
        Endpoints::setApiBaseForTesting(
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(base.port())));
        return s;
    }();

    FuzzedDataProvider in(data, size);
    const auto drive = [&](auto& run) {
        for (int steps = 0; steps < 48 && in.remaining_bytes() > 0; ++steps)
            run.step();
    };
    // The input's last byte picks the subject (the provider reads its choices from the end).
    switch (size > 0 ? data[size - 1] % 4 : 0) {
        case 0:
        case 2: {
            UploadRun run(in, *server);
            in.ConsumeBool();
            drive(run);
            break;
        }
        case 1: {
            ChannelRun run(in, *server);
            in.ConsumeBool();
            drive(run);
            break;
        }
        default: {
            WatchRun run(in, *server);
            in.ConsumeBool();
            drive(run);
            break;
        }
    }
    return 0;
}
