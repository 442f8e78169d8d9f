/*
 * Decodes the server's side of a WebSocket stream from pieces of any size. take() collects a
 * header, headerDone() checks it against the message in progress, and payloadDone() turns finished
 * frames into events. The state is kept between calls, so a frame may be split anywhere. take()
 * stops at the first event and reports the bytes used; the caller must pass the remainder again.
 * After a close or failure nothing more is consumed.
 */
#include "attach/WebSocketFrameReader.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace varnu {

namespace {

constexpr int kContinuation = 0x0;
constexpr int kText = 0x1;
constexpr int kBinary = 0x2;
constexpr int kClose = 0x8;
constexpr int kPing = 0x9;
constexpr int kPong = 0xA;
constexpr quint64 kMaxControlPayload = 125;

bool isControl(int opcode) {
    return (opcode & 0x8) != 0;
}

// The close codes a peer may send: the registered ones (1012-1014 are server restarts and
// overloads) and those for applications and libraries.
bool validCloseCode(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

}  // namespace

// Decodes each multi-byte character to check its value as well as its form. E2 82 AC starts as
// 0x2, becomes 0x82 and then 0x20AC, which is above the three-byte minimum of 0x800 and so valid.
// Empty input is valid.
bool WebSocketFrameReader::isValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time: most terminal output is ASCII.
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            // The mask tests the top bit of all eight bytes at once, so byte order does not
            // matter. A hit leaves p in place for the bytewise path below.
            if (word & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p >= end)
            break;
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int more = 0;
        unsigned lowest = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
            lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
            lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
            lowest = 0x10000;
        } else {
            return false;
        }
        // The lead byte and its followers must all be present; a character cut off at the end is
        // invalid.
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            const unsigned char t = p[i];
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values past the Unicode
        // range and surrogates (ED A0 80 gives 0xD800).
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

// How many bytes complete the current header or payload, capped at 1 GiB for a payload so that the
// value fits the return type. Zero means the reader has finished.
qsizetype WebSocketFrameReader::wanted() const {
    if (m_finished)
        return 0;
    if (m_stage == Stage::payload)
        return qsizetype(std::min<quint64>(m_payloadLeft, quint64(1) << 30));
    return m_headerNeed - m_headerHave;
}

std::optional<WebSocketFrameReader::Event> WebSocketFrameReader::fail(int code) {
    m_finished = true;
    m_message = QByteArray();
    m_control = QByteArray();
    return Event{Event::Kind::failure, {}, code};
}

// Once finished it uses no bytes and returns no event. No event otherwise means that more input is
// needed, or that a frame ended which reports nothing.
std::optional<WebSocketFrameReader::Event> WebSocketFrameReader::take(QByteArrayView bytes,
                                                                      qsizetype* used) {
    qsizetype at = 0;
    std::optional<Event> event;
    while (at < bytes.size() && !m_finished && !event) {
        const qsizetype rest = bytes.size() - at;
        if (m_stage != Stage::payload) {
            const int n = int(std::min<qsizetype>(m_headerNeed - m_headerHave, rest));
            std::memcpy(m_header + m_headerHave, bytes.data() + at, std::size_t(n));
            m_headerHave += n;
            at += n;
            if (m_headerHave < m_headerNeed)
                break;
            if (m_stage == Stage::head) {
                const unsigned char b0 = m_header[0];
                const unsigned char b1 = m_header[1];
                // No extension was agreed, and a server never masks what it sends.
                if ((b0 & 0x70) != 0 || (b1 & 0x80) != 0) {
                    event = fail(kProtocolError);
                    break;
                }
                m_fin = (b0 & 0x80) != 0;
                m_opcode = b0 & 0x0F;
                const int length = b1 & 0x7F;
                if (length == 126 || length == 127) {
                    m_stage = Stage::length;
                    // The two bytes already read stay in m_header, so the totals are 2 + 2 and 2 +
                    // 8. For the short form, 01 00 in the last two bytes gives a length of 256.
                    m_headerNeed = length == 126 ? 4 : 10;
                    continue;
                }
                m_payloadLeft = quint64(length);
            } else if (m_headerNeed == 4) {
                m_payloadLeft = (quint64(m_header[2]) << 8) | m_header[3];
            } else {
                m_payloadLeft = 0;
                for (int i = 2; i < 10; ++i)
                    m_payloadLeft = (m_payloadLeft << 8) | m_header[i];
                if (m_payloadLeft >> 63) {
                    event = fail(kProtocolError);
                    break;
                }
            }
            event = headerDone();
            continue;
        }
        const qsizetype n = qsizetype(std::min<quint64>(m_payloadLeft, quint64(rest)));
        const QByteArrayView piece = bytes.sliced(at, n);
        // Control payloads have their own buffer because such a frame may come between the
        // fragments of a message. Binary payloads are skipped without being stored.
        if (isControl(m_opcode))
            m_control.append(piece);
        else if (!m_binary)
            m_message.append(piece);
        m_payloadLeft -= quint64(n);
        at += n;
        if (m_payloadLeft == 0)
            event = payloadDone();
    }
    if (used)
        *used = at;
    return event;
}

// Runs once the length is known and before any payload is read, so a forbidden or oversized frame
// fails without being buffered. The header counters are reset here for the frame that follows.
std::optional<WebSocketFrameReader::Event> WebSocketFrameReader::headerDone() {
    m_headerHave = 0;
    m_headerNeed = 2;
    if (isControl(m_opcode)) {
        if (m_opcode != kClose && m_opcode != kPing && m_opcode != kPong)
            return fail(kProtocolError);
        if (!m_fin || m_payloadLeft > kMaxControlPayload)
            return fail(kProtocolError);
        m_control.clear();
    } else {
        // A continuation needs a message in progress, and a new text or binary frame must not
        // start inside one. Control frames leave this state untouched.
        if (m_opcode == kContinuation) {
            if (!m_inMessage)
                return fail(kProtocolError);
        } else if (m_opcode == kText || m_opcode == kBinary) {
            if (m_inMessage)
                return fail(kProtocolError);
            m_inMessage = true;
            m_binary = m_opcode == kBinary;
            m_messageSize = 0;
            m_message.clear();
        } else {
            return fail(kProtocolError);
        }
        // Compares with the room left, which avoids overflow in a sum. With a limit of 1000 and
        // 900 already counted, a frame of 100 passes and one of 101 fails. Binary messages count
        // too.
        if (m_payloadLeft > quint64(m_maxMessage - m_messageSize))
            return fail(kTooBig);
        m_messageSize += qint64(m_payloadLeft);
        // A message in one frame gets its room at once; fragments grow it as they come.
        if (!m_binary && m_fin && m_message.isEmpty())
            m_message.reserve(qsizetype(m_payloadLeft));
    }
    m_stage = Stage::payload;
    // An empty frame is finished here, because take() would otherwise need another byte before
    // completing it.
    if (m_payloadLeft == 0)
        return payloadDone();
    return std::nullopt;
}

std::optional<WebSocketFrameReader::Event> WebSocketFrameReader::payloadDone() {
    m_stage = Stage::head;
    switch (m_opcode) {
        case kPing:
            return Event{Event::Kind::ping, std::exchange(m_control, {}), 0};
        case kPong:
            return Event{Event::Kind::pong, std::exchange(m_control, {}), 0};
        case kClose: {
            const QByteArray body = std::exchange(m_control, {});
            // An empty close body is legal and is reported as 1005, the standard value for no code
            // received. A single byte cannot hold a code and fails; 03 E8 gives 1000.
            if (body.isEmpty()) {
                m_finished = true;
                return Event{Event::Kind::close, {}, 1005};
            }
            if (body.size() < 2)
                return fail(kProtocolError);
            const int code = (int(quint8(body[0])) << 8) | int(quint8(body[1]));
            if (!validCloseCode(code))
                return fail(kProtocolError);
            const QByteArray reason = body.mid(2);
            if (!isValidUtf8(reason))
                return fail(kInvalidData);
            m_finished = true;
            return Event{Event::Kind::close, reason, code};
        }
        default:
            break;
    }
    // A fragment gives no event until the final frame arrives. Text is validated only then, over
    // the whole message, since a character may be split between fragments.
    if (!m_fin)
        return std::nullopt;
    m_inMessage = false;
    if (m_binary)
        return std::nullopt;
    if (!isValidUtf8(m_message))
        return fail(kInvalidData);
    return Event{Event::Kind::text, std::exchange(m_message, {}), 0};
}

}  // namespace varnu
