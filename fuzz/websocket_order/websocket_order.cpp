// The attach WebSocket against a server in this process over loopback TCP, driven by a
// script: the server writes frames (well-formed or any bytes) and may hang up; the client
// pauses and resumes reading, closes or aborts; the event loop turns in between.
//
// Checked: nothing is delivered while reading is paused; nothing at all is reported after
// the client closed or aborted; the end is reported once and nothing after it; the messages
// delivered are, in order, those a frame reader reads from all the server wrote; and when
// the server hangs up (in order: all it wrote sent, then its side shut) the client reports
// every message and then the end, with the close code and reason the stream held (1006 when
// it held none).

#include <fuzzer/FuzzedDataProvider.h>

#include <sys/socket.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "attach/AttachWebSocket.h"
#include "attach/WebSocketFrameReader.h"
#include "attach/WebSocketHandshake.h"
#include "common/FuzzCheck.h"

using namespace varnu;

namespace {

constexpr qint64 kMaxMessage = 4096;

QTcpServer* server() {
    static QTcpServer* s = [] {
        auto* listening = new QTcpServer;
        FUZZ_CHECK(listening->listen(QHostAddress::LocalHost, 0));
        return listening;
    }();
    return s;
}

template <typename Done>
// Generous: on a loaded machine loopback delivery can stall for seconds, and a run is only
// stopped by libFuzzer's own timeout (30 s) after this.
bool spinUntil(Done done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void turn(int times) {
    for (int i = 0; i < times; ++i)
        QCoreApplication::processEvents();
}

QByteArray frame(bool fin, int opcode, QByteArrayView payload) {
    QByteArray out;
    out += char((fin ? 0x80 : 0) | (opcode & 0x0F));
    const qsizetype n = payload.size();
    if (n < 126) {
        out += char(n);
    } else {
        out += char(126);
        out += char(n >> 8);
        out += char(n & 0xFF);
    }
    out += payload;
    return out;
}

struct Observed {
    QList<QByteArray> texts;
    int closes = 0;
    int code = 0;
    QString reason;
};

// What a reader makes of everything the server wrote: the messages up to the end, and the
// end's code and reason (1006 and none when the stream holds no end).
struct Expected {
    QList<QByteArray> texts;
    int code = AttachWebSocket::kAbnormal;
    QString reason;
    bool ended = false;
};

Expected expected(const QByteArray& wire) {
    Expected e;
    WebSocketFrameReader reader(kMaxMessage);
    QByteArrayView rest(wire);
    while (!rest.isEmpty() && !reader.finished()) {
        qsizetype used = 0;
        const auto event = reader.take(rest, &used);
        rest = rest.sliced(used);
        if (!event)
            continue;
        using Kind = WebSocketFrameReader::Event::Kind;
        if (event->kind == Kind::text)
            e.texts << event->payload;
        if (event->kind == Kind::close || event->kind == Kind::failure) {
            e.ended = true;
            e.code = event->code;
            if (event->kind == Kind::close)
                e.reason = QString::fromUtf8(event->payload);
        }
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    Observed seen;
    bool paused = false;
    bool gaveUp = false;  // the client closed or aborted

    QPointer<AttachWebSocket> ws = new AttachWebSocket(kMaxMessage);
    QObject::connect(ws, &AttachWebSocket::textReceived, [&](const QByteArray& message) {
        FUZZ_CHECK(!paused && !gaveUp && seen.closes == 0);
        seen.texts << message;
    });
    QObject::connect(ws, &AttachWebSocket::closed, [&](int code, const QString& reason) {
        FUZZ_CHECK(!paused && !gaveUp && seen.closes == 0);
        ++seen.closes;
        seen.code = code;
        seen.reason = reason;
    });
    bool opened = false;
    QObject::connect(ws, &AttachWebSocket::opened, [&] { opened = true; });
    ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/attach").arg(server()->serverPort())), "token");

    // The upgrade, answered as it should be.
    FUZZ_CHECK(spinUntil([] { return server()->hasPendingConnections(); }));
    QTcpSocket* peer = server()->nextPendingConnection();
    QByteArray request;
    FUZZ_CHECK(spinUntil([&] {
        request += peer->readAll();
        return request.contains("\r\n\r\n");
    }));
    QByteArray key;
    for (const QByteArray& line : request.split('\n'))
        if (line.toLower().startsWith("sec-websocket-key:"))
            key = line.mid(18).trimmed();
    peer->write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: "
        "Upgrade\r\nSec-WebSocket-Accept: " +
        WebSocketHandshake::acceptFor(key) + "\r\n\r\n");
    FUZZ_CHECK(spinUntil([&] { return opened; }));

    QByteArray wire;  // everything the server wrote after the upgrade
    bool hungUp = false;
    int steps = 0;
    while (in.remaining_bytes() > 0 && ++steps < 24 && !hungUp) {
        switch (in.ConsumeIntegralInRange(0, 11)) {
            case 0:
            case 1: {
                const QByteArray payload =
                    QString::fromStdString(in.ConsumeRandomLengthString(300)).toUtf8();
                wire += frame(true, 0x1, payload);
                break;
            }
            case 2: {
                // A message in fragments, possibly split inside a character, with a ping
                // between them.
                const QByteArray payload =
                    QString::fromStdString(in.ConsumeRandomLengthString(300)).toUtf8();
                const qsizetype cut = in.ConsumeIntegralInRange<qsizetype>(0, payload.size());
                wire += frame(false, 0x1, payload.first(cut));
                if (in.ConsumeBool())
                    wire += frame(true, 0x9, "p");
                wire += frame(true, 0x0, payload.sliced(cut));
                break;
            }
            case 3:
                wire += frame(true, in.ConsumeBool() ? 0x9 : 0x2,
                              QByteArray::fromStdString(in.ConsumeRandomLengthString(100)));
                break;
            case 4: {
                QByteArray body;
                const int code = in.ConsumeIntegralInRange(1000, 4999);
                body += char(code >> 8);
                body += char(code & 0xFF);
                body += QByteArray::fromStdString(in.ConsumeRandomLengthString(20));
                wire += frame(true, 0x8, in.ConsumeBool() ? body : QByteArray());
                break;
            }
            case 5:
                wire += QByteArray::fromStdString(in.ConsumeRandomLengthString(64));
                break;
            case 6:
                if (ws && !gaveUp) {
                    paused = true;
                    ws->setReadingPaused(true);
                }
                break;
            case 7:
                if (ws && !gaveUp) {
                    paused = false;
                    ws->setReadingPaused(false);
                }
                break;
            case 8:
                if (ws && !gaveUp && in.ConsumeIntegralInRange(0, 3) == 0) {
                    gaveUp = true;
                    if (in.ConsumeBool())
                        ws->close(AttachWebSocket::kGoingAway);
                    else
                        ws->abort();
                }
                break;
            case 9:
                if (in.ConsumeIntegralInRange(0, 3) == 0)
                    hungUp = true;  // the script ends: the server hangs up
                break;
            default:
                turn(in.ConsumeIntegralInRange(1, 4));
                break;
        }
        // What the server wrote goes out as it is written.
        turn(1);
        if (!gaveUp && peer->state() == QAbstractSocket::ConnectedState) {
            const qsizetype already = peer->property("written").toLongLong();
            if (already < wire.size()) {
                peer->write(wire.sliced(already));
                peer->setProperty("written", qint64(wire.size()));
            }
        }
    }

    if (!gaveUp && ws) {
        // The server has said all it will and hangs up; the client, reading again, reports
        // every message and then the end.
        if (peer->state() == QAbstractSocket::ConnectedState) {
            peer->write(wire.sliced(peer->property("written").toLongLong()));
            // Hung up as a well-behaved server does: everything handed to the kernel, then
            // only the sending side shut, still taking what the client sends (its pongs).
            // Closing with the client's bytes unread would make the kernel reset the
            // connection, and a reset drops what the client has not read yet: no client can
            // report those messages.
            peer->flush();
            FUZZ_CHECK(peer->bytesToWrite() == 0);
            ::shutdown(int(peer->socketDescriptor()), SHUT_WR);
        }
        paused = false;
        ws->setReadingPaused(false);
        if (!spinUntil([&] { return seen.closes > 0; })) {
            std::fprintf(stderr, "the end was never reported\n");
            std::abort();
        }
        const Expected want = expected(wire);
        FUZZ_CHECK(seen.texts == want.texts);
        FUZZ_CHECK(seen.code == want.code);
        FUZZ_CHECK(seen.reason == want.reason);
    } else {
        // Whatever came before the client gave up came in order.
        const Expected want = expected(wire);
        FUZZ_CHECK(seen.texts.size() <= want.texts.size());
        for (qsizetype i = 0; i < seen.texts.size(); ++i)
            FUZZ_CHECK(seen.texts[i] == want.texts[i]);
        turn(3);
    }
    FUZZ_CHECK(seen.closes <= 1);

    if (ws) {
        ws->abort();
        delete ws.data();
    }
    peer->abort();
    delete peer;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
