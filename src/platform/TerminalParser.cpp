#include "platform/TerminalParser.h"

#include <algorithm>

namespace varnu {

namespace {
constexpr std::uint8_t kEsc = 0x1b;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1a;
constexpr char32_t kReplacement = 0xFFFD;

bool isIntermediate(std::uint8_t c) {
    return c >= 0x20 && c <= 0x2f;
}
}  // namespace

void TerminalParser::reset() {
    m_state = State::Ground;
    m_utf8Need = 0;
    m_textCount = 0;
    m_string.clear();
}

void TerminalParser::write(QByteArrayView bytes, Handler& handler) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (m_state == State::Ground) {
            p = ground(p, end, handler);
            continue;
        }
        if (m_state == State::Csi || m_state == State::CsiIgnore) {
            const char* const next = csiRun(p, end, handler);
            if (next != p) {
                p = next;
                continue;
            }
        }
        byte(std::uint8_t(*p++), handler);
    }
    flushText(handler);
}

// A control sequence's printable bytes in one loop, each taken as csiByte takes it. A run of
// parameters (digits, ';' and ':') is read in a loop of its own that keeps the parameter being
// read and the count in hand, as paramByte would take them byte by byte. Stops after the final
// byte, or before a byte that byte() must see first (a control, ESC, DEL or a byte above
// ASCII).
const char* TerminalParser::csiRun(const char* p, const char* end, Handler& handler) {
    Sequence& s = m_seq;
    while (p < end) {
        const auto c = std::uint8_t(*p);
        if (c < 0x20 || c >= 0x7f)
            return p;
        if (unsigned(c - '0') <= unsigned(';' - '0') && !m_inIntermediates) {
            if (!m_paramsStarted) {
                m_paramsStarted = true;
                s.count = 1;
                s.params[0] = -1;
                s.sub[0] = false;
            }
            int count = s.count;
            std::int32_t value = count <= kMaxParams ? s.params[std::size_t(count - 1)] : -1;
            do {
                const auto d = std::uint8_t(*p++);
                if (d <= '9') {
                    value = std::min(kMaxParamValue, std::max(0, value) * 10 + (d - '0'));
                    continue;
                }
                // A separator: the parameter is done, the next one starts missing.
                if (count <= kMaxParams) {
                    s.params[std::size_t(count - 1)] = value;
                    s.sub[std::size_t(count - 1)] = d == ':';
                    if (count < kMaxParams)
                        s.sub[std::size_t(count)] = false;
                    ++count;  // one past the store: what follows is dropped
                }
                value = -1;
            } while (p < end && unsigned(std::uint8_t(*p) - '0') <= unsigned(';' - '0'));
            if (count <= kMaxParams)
                s.params[std::size_t(count - 1)] = value;
            s.count = count;
            continue;
        }
        ++p;
        csiByte(c, handler);
        if (m_state != State::Csi && m_state != State::CsiIgnore)
            return p;
    }
    return p;
}

// Text up to the next control character or ESC; plain ASCII goes through without the
// decoder.
const char* TerminalParser::ground(const char* p, const char* end, Handler& handler) {
    while (p < end) {
        const auto c = std::uint8_t(*p);
        if (c < 0x80 && m_utf8Need > 0) {  // an unfinished character ends before this byte
            m_utf8Need = 0;
            pushCodepoint(kReplacement, handler);
        }
        if (c >= 0x20 && c < 0x7f) {
            // Copied in pieces that fit the chunk, so the loop checks nothing else per byte.
            do {
                if (m_textCount == kTextChunk)
                    flushText(handler);
                char32_t* const out = m_text.data() + m_textCount;
                const qsizetype room = std::min<qsizetype>(kTextChunk - m_textCount, end - p);
                int n = 0;
                while (n < room && std::uint8_t(p[n]) >= 0x20 && std::uint8_t(p[n]) < 0x7f) {
                    out[n] = char32_t(std::uint8_t(p[n]));
                    ++n;
                }
                m_textCount += n;
                p += n;
            } while (p < end && m_textCount == kTextChunk && std::uint8_t(*p) >= 0x20 &&
                     std::uint8_t(*p) < 0x7f);
            continue;
        }
        if (c >= 0x80) {
            decodeUtf8(c, handler);
            ++p;
            continue;
        }
        // A control character, ESC or DEL.
        ++p;
        if (c == 0x7f || c == kCan || c == kSub || c == 0)
            continue;
        flushText(handler);
        if (c == kEsc) {
            startEscape();
            // Most escapes open a control sequence: take its '[' here, as escapeByte would.
            if (p < end && *p == '[') {
                escapeByte('[', handler);
                ++p;
            }
            return p;
        }
        handler.control(c);
    }
    return p;
}

void TerminalParser::decodeUtf8(std::uint8_t c, Handler& handler) {
    if (m_utf8Need > 0) {
        if ((c & 0xC0) == 0x80) {
            m_codepoint = (m_codepoint << 6) | (c & 0x3F);
            if (--m_utf8Need == 0) {
                const bool bad = m_codepoint < m_utf8Min || m_codepoint > 0x10FFFF ||
                                 (m_codepoint >= 0xD800 && m_codepoint <= 0xDFFF);
                pushCodepoint(bad ? kReplacement : m_codepoint, handler);
            }
            return;
        }
        // The character is cut short: it shows as one replacement, the byte starts anew.
        m_utf8Need = 0;
        pushCodepoint(kReplacement, handler);
    }
    if (c >= 0xC2 && c <= 0xDF) {
        m_codepoint = c & 0x1F;
        m_utf8Need = 1;
        m_utf8Min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        m_codepoint = c & 0x0F;
        m_utf8Need = 2;
        m_utf8Min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        m_codepoint = c & 0x07;
        m_utf8Need = 3;
        m_utf8Min = 0x10000;
    } else {
        pushCodepoint(kReplacement, handler);  // a stray continuation or an invalid lead
    }
}

void TerminalParser::pushCodepoint(char32_t cp, Handler& handler) {
    if (cp >= 0x80 && cp < 0xA0) {  // a C1 control sent as UTF-8
        flushText(handler);
        handler.control(cp);
        return;
    }
    if (m_textCount == kTextChunk)
        flushText(handler);
    m_text[std::size_t(m_textCount++)] = cp;
}

void TerminalParser::flushText(Handler& handler) {
    if (m_textCount == 0)
        return;
    const int n = std::exchange(m_textCount, 0);
    handler.text(m_text.data(), n);
}

void TerminalParser::startEscape() {
    m_state = State::Escape;
    m_seq.intermediateCount = 0;
    m_seq.leader = 0;
    m_seq.count = 0;
}

void TerminalParser::startString(StringKind kind, bool keep) {
    m_state = keep ? State::String : State::DropString;
    m_stringKind = kind;
    m_string.resize(0);
}

// Every state but the ground one.
void TerminalParser::byte(std::uint8_t c, Handler& handler) {
    if (c == kCan || c == kSub) {  // abandon whatever is in progress
        m_state = State::Ground;
        m_string.resize(0);
        return;
    }
    if (c == kEsc) {
        if (m_state == State::String)
            m_state = State::StringEscape;
        else if (m_state == State::DropString)
            m_state = State::DropStringEscape;
        else
            startEscape();  // a new sequence replaces the unfinished one
        return;
    }
    if (c == 0x00 || c == 0x7f)  // ignored everywhere
        return;
    const bool inString = m_state == State::String || m_state == State::DropString;
    if (c == kBel && inString && m_stringKind != StringKind::Other) {
        endString(handler);
        return;
    }
    if (c < 0x20) {
        // Controls act inside sequences and kept strings, without ending them; a dropped
        // string drops them too.
        if (m_state != State::DropString && m_state != State::DropStringEscape)
            handler.control(c);
        return;
    }
    switch (m_state) {
        case State::Ground:
            break;  // handled by ground()
        case State::Escape:
            escapeByte(c, handler);
            break;
        case State::Csi:
        case State::CsiIgnore:
            csiByte(c, handler);
            break;
        case State::String:
            if (m_string.size() >= stringCap()) {
                m_string.clear();  // over the cap: the whole string goes, up to its end
                m_state = State::DropString;
            } else {
                m_string += char(c);
            }
            break;
        case State::DropString:
            break;
        case State::StringEscape:
        case State::DropStringEscape:
            if (c == '\\') {  // ST
                endString(handler);
            } else {
                // The string is abandoned; the byte follows a fresh ESC.
                m_string.resize(0);
                startEscape();
                escapeByte(c, handler);
            }
            break;
    }
}

// A clipboard request carries its text in base64, so it may run far longer than any other
// string; everything else keeps the small cap.
qsizetype TerminalParser::stringCap() const {
    if (m_stringKind == StringKind::Osc && m_string.startsWith("52;"))
        return kMaxClipboardBytes;
    return kMaxStringBytes;
}

void TerminalParser::endString(Handler& handler) {
    const bool keep = m_state == State::String || m_state == State::StringEscape;
    m_state = State::Ground;
    if (keep) {
        if (m_stringKind == StringKind::Osc)
            handler.osc(m_string);
        else if (m_stringKind == StringKind::Dcs)
            handler.dcs(m_string);
    }
    m_string.resize(0);
}

void TerminalParser::escapeByte(std::uint8_t c, Handler& handler) {
    if (isIntermediate(c)) {
        if (m_seq.intermediateCount < kMaxIntermediates)
            m_seq.intermediates[std::size_t(m_seq.intermediateCount)] = char(c);
        if (m_seq.intermediateCount <= kMaxIntermediates)
            ++m_seq.intermediateCount;  // one past the store: the sequence is dropped
        return;
    }
    // A CSI, OSC or DCS opens whatever intermediates came before.
    switch (c) {
        case '[':
            m_state = State::Csi;
            m_seq.intermediateCount = 0;
            m_seq.leader = 0;
            m_seq.count = 0;
            m_paramsStarted = false;
            m_inIntermediates = false;
            return;
        case ']':
            startString(StringKind::Osc, true);
            return;
        case 'P':
            startString(StringKind::Dcs, true);
            return;
        default:
            break;
    }
    if (m_seq.intermediateCount == 0 && (c == 'X' || c == '^' || c == '_')) {  // SOS PM APC
        startString(StringKind::Other, false);
        return;
    }
    if (c >= 0x30 && c < 0x7f) {
        m_state = State::Ground;
        if (m_seq.intermediateCount <= kMaxIntermediates) {
            m_seq.final = c;
            handler.escape(m_seq);
        }
    }
    // Anything else is ignored and the escape goes on.
}

// A parameter's digit or separator, taken into the sequence; false for any other byte.
inline bool TerminalParser::paramByte(std::uint8_t c) {
    Sequence& s = m_seq;
    if (m_inIntermediates || !((c >= '0' && c <= '9') || c == ';' || c == ':'))
        return false;
    if (!m_paramsStarted) {
        m_paramsStarted = true;
        s.count = 1;
        s.params[0] = -1;
        s.sub[0] = false;
    }
    if (c >= '0' && c <= '9') {
        if (s.count <= kMaxParams) {
            std::int32_t& v = s.params[std::size_t(s.count - 1)];
            v = std::min(kMaxParamValue, std::max(0, v) * 10 + (c - '0'));
        }
        return true;
    }
    if (s.count <= kMaxParams)
        s.sub[std::size_t(s.count - 1)] = c == ':';
    if (s.count < kMaxParams) {
        s.params[std::size_t(s.count)] = -1;
        s.sub[std::size_t(s.count)] = false;
    }
    if (s.count <= kMaxParams)
        ++s.count;  // one past the store: what follows is dropped
    return true;
}

void TerminalParser::csiByte(std::uint8_t c, Handler& handler) {
    Sequence& s = m_seq;
    if (!m_paramsStarted && !m_inIntermediates && c >= 0x3c && c <= 0x3f) {
        if (s.leader != 0)
            m_state = State::CsiIgnore;
        s.leader = c;
        return;
    }
    if (paramByte(c))
        return;
    if (isIntermediate(c)) {
        m_inIntermediates = true;
        if (s.intermediateCount < kMaxIntermediates)
            s.intermediates[std::size_t(s.intermediateCount++)] = char(c);
        else
            m_state = State::CsiIgnore;
        return;
    }
    const bool ignore = m_state == State::CsiIgnore;
    m_state = State::Ground;
    if (c >= 0x40 && c <= 0x7e && !ignore) {
        s.count = std::min(s.count, kMaxParams);
        if (s.count > 0)
            s.sub[std::size_t(s.count - 1)] = false;
        s.final = c;
        handler.csi(s);
    }
    // Any other byte ends the sequence unfinished; it is dropped with it.
}

}  // namespace varnu
