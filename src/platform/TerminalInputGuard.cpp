/*
 * Splits terminal output into plain text and complete escape sequences, holding each sequence back
 * until its last byte shows whether it may go on. In the ground state write() forwards everything
 * up to an ESC; from there byte() takes one byte at a time, settles the codes that cut across
 * states and leaves the rest to the current state's handler. The handlers collect the pieces in
 * members, and an accepted sequence is built anew in m_out. That buffer is reused, so a sink must
 * be done with the view it gets before it returns.
 */
#include "platform/TerminalInputGuard.h"

#include <algorithm>
#include <cstring>

namespace varnu {

namespace {
constexpr std::uint8_t kEsc = 0x1b;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1a;

bool isIntermediate(std::uint8_t c) {
    return c >= 0x20 && c <= 0x2f;
}
}  // namespace

void TerminalInputGuard::write(QByteArrayView bytes, Sink& sink) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (m_state == State::Ground) {
            // Text runs up to the next ESC go through untouched.
            const void* esc = std::memchr(p, kEsc, std::size_t(end - p));
            const char* stop = esc ? static_cast<const char*>(esc) : end;
            if (stop > p)
                sink.guardedText(QByteArrayView(p, stop - p));
            if (!esc)
                return;
            // The ESC is not forwarded here. It is written again only with a finished sequence, so
            // a dropped one leaves no lone ESC with the parser.
            startEscape();
            p = stop + 1;
            continue;
        }
        byte(std::uint8_t(*p++), sink);
    }
}

// The counts and m_overflow may stay stale: the start functions set whatever their state reads.
void TerminalInputGuard::reset() {
    m_state = State::Ground;
    m_string.clear();
}

void TerminalInputGuard::startEscape() {
    m_state = State::Escape;
    m_intermediateCount = 0;
    m_overflow = false;
}

void TerminalInputGuard::startCsi() {
    m_state = State::Csi;
    m_phase = CsiPhase::Leader;
    m_leaderCount = 0;
    // Intermediates met between the ESC and the '[' are forgotten, along with an overflow they
    // caused; otherwise dispatchCsi() would append them or drop the sequence.
    m_intermediateCount = 0;
    // The count is the separators plus one, so it starts at 1 with a missing value, and ESC [ m
    // comes out again without a number.
    m_paramCount = 1;
    m_params[0] = Param{};
    m_overflow = false;
}

void TerminalInputGuard::startString(StringKind kind, bool keep) {
    m_state = keep ? State::String : State::DropString;
    m_stringKind = kind;
    m_string.resize(0);
}

// Every state but the ground one.
void TerminalInputGuard::byte(std::uint8_t c, Sink& sink) {
    // The order of these tests matters: the handlers further down see only bytes from 0x20 up,
    // without DEL.
    if (c == kCan || c == kSub) {  // abandon whatever is in progress
        m_state = State::Ground;
        m_string.resize(0);
        return;
    }
    // Inside a string an ESC may be the first half of the ST terminator, so the next byte decides.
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
    // BEL ends an OSC or DCS, which is then sent on closed by ST instead. In the other strings it
    // falls through to the control test below and is dropped.
    if (c == kBel && (m_state == State::String || m_state == State::DropString) &&
        m_stringKind != StringKind::Other) {
        if (m_state == State::String) {
            m_out = (m_stringKind == StringKind::Osc ? "\x1b]" : "\x1bP") + m_string + "\x1b\\";
            sink.guardedSequence(m_out);
        }
        m_state = State::Ground;
        m_string.resize(0);
        return;
    }
    if (c < 0x20) {
        // The parser acts on control characters inside sequences and strings, without
        // ending them; the guard passes them on at the same point. A dropped string
        // drops them too.
        if (m_state != State::DropString && m_state != State::DropStringEscape) {
            const char ch = char(c);
            // The control overtakes the sequence around it: ESC [ 3 LF 1 m gives LF first, then
            // ESC [ 31 m. The view points at a local, so it is valid only during the call.
            sink.guardedText(QByteArrayView(&ch, 1));
        }
        return;
    }
    switch (m_state) {
        case State::Ground:
            break;  // handled by write()
        case State::Escape:
            escapeByte(c, sink);
            break;
        case State::Csi:
            csiByte(c, sink);
            break;
        case State::String:
        case State::DropString:
            stringByte(c, sink);
            break;
        case State::StringEscape:
        case State::DropStringEscape:
            if (c == '\\') {  // ST
                if (m_state == State::StringEscape) {
                    m_out =
                        (m_stringKind == StringKind::Osc ? "\x1b]" : "\x1bP") + m_string + "\x1b\\";
                    sink.guardedSequence(m_out);
                }
                m_state = State::Ground;
                m_string.resize(0);
            } else {
                // The string is abandoned; the byte follows a fresh ESC.
                m_string.resize(0);
                // In ESC ] 0;a ESC [ 31 m the title is lost, but the colour change still gets
                // through.
                startEscape();
                escapeByte(c, sink);
            }
            break;
    }
}

void TerminalInputGuard::escapeByte(std::uint8_t c, Sink& sink) {
    if (isIntermediate(c)) {
        if (m_intermediateCount < kMaxIntermediates)
            m_intermediates[std::size_t(m_intermediateCount++)] = char(c);
        else
            m_overflow = true;
        return;
    }
    // The parser opens a CSI, OSC or DCS whatever intermediates came before.
    switch (c) {
        case '[':
            startCsi();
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
    // After an intermediate these letters are ordinary final bytes, so ESC ( X does not open a
    // string.
    if (m_intermediateCount == 0 && c >= 0x40 && c < 0x60) {
        switch (c) {
            case 'X':  // SOS
            case '^':  // PM
            case '_':  // APC
                startString(StringKind::Other, false);
                return;
            default:
                break;
        }
    }
    if (c >= 0x30 && c < 0x7f) {
        // An overflowing escape is still read to its final byte, so that its tail does not leak
        // out as text.
        if (!m_overflow) {
            m_out.resize(0);
            m_out += char(kEsc);
            m_out.append(m_intermediates.data(), m_intermediateCount);
            m_out += char(c);
            sink.guardedSequence(m_out);
        }
        m_state = State::Ground;
    }
    // Anything else is ignored and the escape goes on, as the parser does.
}

void TerminalInputGuard::csiByte(std::uint8_t c, Sink& sink) {
    if (m_phase == CsiPhase::Leader) {
        if (c >= 0x3c && c <= 0x3f) {
            if (m_leaderCount < kMaxLeaders)
                m_leaders[std::size_t(m_leaderCount++)] = char(c);
            else
                m_overflow = true;
            return;
        }
        // No return here: the byte that ends one phase is tested again by the next.
        m_phase = CsiPhase::Params;
    }
    if (m_phase == CsiPhase::Params) {
        if (c >= '0' && c <= '9') {
            if (m_paramCount <= kMaxStoredParams) {
                Param& p = m_params[std::size_t(m_paramCount - 1)];
                // Clamping at each digit keeps the product small: 70000 goes 7, 70, 700, 7000,
                // 65535, and one more digit gives at most 655359 before the clamp. max() turns the
                // missing value -1 into 0.
                p.value = std::min(kMaxParamValue, std::max(0, p.value) * 10 + (c - '0'));
            }
            return;
        }
        if (c == ';' || c == ':') {
            if (m_paramCount <= kMaxStoredParams)
                m_params[std::size_t(m_paramCount - 1)].more = c == ':';
            // The count stops at kMaxStoredParams + 1, a value that makes later digits and
            // separators fall away without touching the array.
            if (m_paramCount <= kMaxStoredParams) {
                ++m_paramCount;
                if (m_paramCount <= kMaxStoredParams)
                    m_params[std::size_t(m_paramCount - 1)] = Param{};
            }
            return;
        }
        m_phase = CsiPhase::Intermediates;
    }
    if (isIntermediate(c)) {
        if (m_intermediateCount < kMaxIntermediates)
            m_intermediates[std::size_t(m_intermediateCount++)] = char(c);
        else
            m_overflow = true;
        return;
    }
    m_state = State::Ground;
    if (c >= 0x40 && c <= 0x7e)
        dispatchCsi(c, sink);
    // Any other byte ends the sequence unfinished; it is dropped with it.
}

// Writes parameters first to end - 1. A missing value leaves its place empty, as in 1;;3, and the
// last one gets no separator even if one followed it in the input.
void TerminalInputGuard::appendCsi(QByteArray& out, int first, int end, std::uint8_t final) const {
    out += "\x1b[";
    out.append(m_leaders.data(), m_leaderCount);
    for (int i = first; i < end; ++i) {
        const Param& p = m_params[std::size_t(i)];
        if (p.value >= 0)
            out += QByteArray::number(p.value);
        if (i + 1 < end)
            out += p.more ? ':' : ';';
    }
    out.append(m_intermediates.data(), m_intermediateCount);
    out += char(final);
}

void TerminalInputGuard::dispatchCsi(std::uint8_t final, Sink& sink) {
    if (m_overflow)
        return;
    m_out.resize(0);
    // Only a plain 'm' can be cut, since its attributes take effect one after another; for other
    // sequences the position of a parameter carries meaning.
    if (m_paramCount > kMaxParams && final == 'm' && m_leaderCount == 0 &&
        m_intermediateCount == 0) {
        emitSgr(sink);
        return;
    }
    appendCsi(m_out, 0, std::min(m_paramCount, kMaxParams), final);
    sink.guardedSequence(m_out);
}

// A colour change with too many parameters becomes several, cut between attributes: an
// extended colour (38, 48, 58 with its 5;n or 2;r;g;b) and a ':' chain stay whole.
void TerminalInputGuard::emitSgr(Sink& sink) {
    const int count = std::min(m_paramCount, kMaxStoredParams);
    // Returns the index just past the attribute starting at i. For 38;2;r;g;b at 0 the end is 1 +
    // 1 + 3 = 5; in 38:2::r:g:b the empty field makes six, and the ':' loop below takes in the
    // last.
    auto groupEnd = [&](int i) {
        int end = i + 1;
        const int v = m_params[std::size_t(i)].value;
        if ((v == 38 || v == 48 || v == 58) && end < count) {
            const int kind = m_params[std::size_t(end)].value;
            end += 1 + (kind == 2 ? 3 : kind == 5 ? 1 : 0);
        }
        end = std::min(end, count);
        while (end < count && m_params[std::size_t(end - 1)].more)
            ++end;
        return end;
    };
    int start = 0;  // first parameter of the pending piece
    for (int i = 0; i < count;) {
        const int end = groupEnd(i);
        // With 14 single attributes and then 38;2;r;g;b, the group at 14 ends at 19, over 16, so 0
        // to 13 go out and the colour opens the next piece.
        if (end - start > kMaxParams) {
            if (i > start)
                appendCsi(m_out, start, i, 'm');
            start = i;
            if (end - i > kMaxParams) {  // one attribute too long on its own: its start
                appendCsi(m_out, i, i + kMaxParams, 'm');
                // The rest of the oversized attribute is skipped, because its tail would read as
                // attributes of its own.
                start = end;
            }
        }
        i = end;
    }
    if (start < count)
        appendCsi(m_out, start, count, 'm');
    if (!m_out.isEmpty())
        sink.guardedSequence(m_out);
}

void TerminalInputGuard::stringByte(std::uint8_t c, Sink&) {
    if (m_state != State::String)
        return;
    // A string of exactly kMaxStringBytes is kept; the next byte drops it. m_stringKind stays, so
    // BEL can still end the dropped string.
    if (m_string.size() >= kMaxStringBytes) {
        // Over the cap: the whole string is dropped, up to its end.
        m_string.clear();
        m_state = State::DropString;
        return;
    }
    m_string += char(c);
}

}  // namespace varnu
