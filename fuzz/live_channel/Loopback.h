#pragma once

// The loopback side of the live channel target: a WebSocket server written byte by byte that
// outlives every input, the script of what it sends, and the waits for what a channel does
// with it.

#include <fuzzer/FuzzedDataProvider.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <optional>

#include "attach/WebSocketFrameReader.h"
#include "support/AttachFakes.h"
#include "support/ManualClock.h"
#include "support/RawWebSocketServer.h"

namespace varnu::fuzz {

using Raw = varnu::test::RawWebSocketServer;

// The largest message the channel takes here: a message over it is reachable without
// moving megabytes.
constexpr qint64 kMaxMessage = 2048;

// Runs the event loop until `done` or a bound of wall time: loopback delivery takes a few
// turns. A bound reached means the channel neither handed a message on nor ended.
template <typename Pred>
bool spin(Pred done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

inline void turns(int n) {
    for (int i = 0; i < n; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline QByteArray closeBody(int code, const QByteArray& reason) {
    QByteArray body;
    body += char((code >> 8) & 0xFF);
    body += char(code & 0xFF);
    return body + reason;
}

// A close code a peer may send, as the channel reports it (1013 and 1014 read as a restart).
inline std::optional<int> reportedCode(int code) {
    if ((code >= 3000 && code <= 4999) || (code >= 1000 && code <= 1003) ||
        (code >= 1007 && code <= 1012))
        return code;
    if (code == 1013 || code == 1014)
        return 1012;
    return std::nullopt;
}

// What the server says, built from the input: the text messages it sends (whole or in
// fragments), control frames, and frames a client must refuse. Every frame is whole, so
// the client either hands a message on or ends the connection.
struct ServerScript {
    FuzzedDataProvider& in;
    Raw& server;
    QList<QByteArray>& texts;  // the text messages sent on this connection, in order
    bool broken = false;       // a frame the client must refuse went out

    void text(const QByteArray& payload) {
        const bool valid = WebSocketFrameReader::isValidUtf8(payload);
        const int pieces = in.ConsumeIntegralInRange(1, 3);
        QByteArray wire;
        if (pieces == 1 || payload.size() < 2) {
            wire = Raw::frame(true, Raw::text, payload);
        } else {
            const qsizetype cut = in.ConsumeIntegralInRange<qsizetype>(1, payload.size() - 1);
            wire = Raw::frame(false, Raw::text, payload.first(cut));
            if (pieces == 3 && in.ConsumeBool())
                wire += Raw::frame(true, Raw::ping, "between");  // allowed mid-message
            wire += Raw::frame(true, Raw::continuation, payload.sliced(cut));
        }
        server.queue(wire);
        if (!valid || payload.size() > kMaxMessage)
            broken = true;
        else if (!broken)
            texts << payload;
    }

    void hostileFrame() {
        const QByteArray payload = QByteArray::fromStdString(in.ConsumeRandomLengthString(200));
        switch (in.ConsumeIntegralInRange(0, 7)) {
            case 0:
                server.queue(Raw::frame(true, Raw::ping,
                                        payload.first(std::min<qsizetype>(125, payload.size()))));
                return;
            case 1:
                server.queue(Raw::frame(true, Raw::binary, payload));
                return;  // not a message of this channel: dropped or refused
            case 2:
                server.queue(
                    Raw::frame(true, Raw::text, payload, 0x10 << in.ConsumeIntegralInRange(0, 2)));
                break;
            case 3:
                server.queue(Raw::frame(true,
                                        in.ConsumeBool() ? in.ConsumeIntegralInRange(3, 7)
                                                         : in.ConsumeIntegralInRange(0xB, 0xF),
                                        payload));
                break;
            case 4:
                server.queue(Raw::frame(false, Raw::ping, payload));
                break;
            case 5:
                server.queue(Raw::frame(true, Raw::ping, payload + QByteArray(126, 'p')));
                break;
            case 6:
                server.queue(Raw::frame(true, Raw::continuation, payload));
                break;
            default:
                server.queue(Raw::frame(true, 0xA, payload));
                return;
        }
        // Whether a refused frame ends the connection at once or only as the next one
        // comes, nothing after it is handed on.
        broken = true;
    }
};

// Counted over the whole run: the server outlives every input.
inline int s_tokens = 0;

// What every subject drives: the server, the clock and the credentials.
struct Shared {
    Raw& server;
    test::ManualClock clock;
    test::FakeAttachAuth auth{clock};
    explicit Shared(Raw& s) : server(s) {}

    // Every connection goes out with a token of its own (or none), so the connection the
    // server holds is told apart from an earlier one that was dropped.
    void nextToken(FuzzedDataProvider& in) {
        auth.forcedRefreshes = ++s_tokens;  // a forced refresh's token is new as well
        auth.token = in.ConsumeIntegralInRange(0, 7) == 0
                         ? std::optional<QString>()
                         : std::optional<QString>(QStringLiteral("t-%1").arg(++s_tokens));
    }
    // The server took the connection opened with `token` and answered its upgrade.
    bool holds(const QString& token) const {
        return server.upgraded() &&
               server.requestHeader("authorization") == "Bearer " + token.toUtf8();
    }
};

}  // namespace varnu::fuzz
