#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace varnu {

// Reads what a WebSocket server sends a client (RFC 6455), piece by piece: frame headers,
// payloads, fragmented messages. A text message is handed on whole, once all its fragments
// are in and the whole of it is valid UTF-8 (a fragment may end inside a character). Server
// frames are never masked, no extension is in use, control frames are short and unfragmented;
// anything else is a failure carrying the close code to answer with, and the reader takes
// nothing more after it. Binary messages are read and dropped.
class WebSocketFrameReader {
public:
    struct Event {
        enum class Kind { text, ping, pong, close, failure };
        Kind kind = Kind::failure;
        // text: the message; ping, pong: their data; close: the reason (UTF-8).
        QByteArray payload;
        // close: the peer's code (1005 when it sent none); failure: the code to close with.
        int code = 0;
    };

    static constexpr int kProtocolError = 1002;
    static constexpr int kInvalidData = 1007;
    static constexpr int kTooBig = 1009;

    explicit WebSocketFrameReader(qint64 maxMessage) : m_maxMessage(maxMessage) {}

    // How many bytes the reader takes next: the rest of the current header or payload, so a
    // caller can read exactly that much from its socket (0 after a failure).
    qsizetype wanted() const;
    // Takes at most `wanted()` bytes (the rest of `bytes` is left alone, see the return of
    // `used`); answers an event when these bytes completed one.
    std::optional<Event> take(QByteArrayView bytes, qsizetype* used = nullptr);
    // Bytes of the text message being put together.
    qsizetype pendingBytes() const { return m_message.size(); }
    // After a failure or the peer's close the reader takes nothing more.
    bool finished() const { return m_finished; }

    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    static bool isValidUtf8(QByteArrayView bytes);

private:
    enum class Stage { head, length, payload };
    std::optional<Event> fail(int code);
    std::optional<Event> headerDone();
    std::optional<Event> payloadDone();

    qint64 m_maxMessage;
    Stage m_stage = Stage::head;
    unsigned char m_header[10] = {};
    int m_headerHave = 0;
    int m_headerNeed = 2;
    bool m_fin = false;
    int m_opcode = 0;
    quint64 m_payloadLeft = 0;
    // The data message in progress (text or binary), and what a control frame brings.
    bool m_inMessage = false;
    bool m_binary = false;
    qint64 m_messageSize = 0;  // binary messages are counted, not kept
    QByteArray m_message;
    QByteArray m_control;
    bool m_finished = false;
};

}  // namespace varnu
