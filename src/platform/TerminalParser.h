#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>

namespace varnu {

// Splits a program's output into what a terminal acts on: runs of printable characters
// (decoded from UTF-8, U+FFFD for every byte that is not), control characters, escape
// sequences, control sequences (CSI), and OSC and DCS strings. Its state carries across
// writes, so a cut anywhere changes nothing.
//
// Everything it hands on is bounded: at most kMaxParams parameters and sub-parameters
// (the rest are dropped), each clamped to kMaxParamValue, at most kMaxIntermediates
// leader or intermediate bytes (a sequence with more is dropped), OSC and DCS strings at
// most kMaxStringBytes (a longer one is dropped to its end; a clipboard request, OSC 52, may
// hold up to kMaxClipboardBytes). APC, PM and SOS strings are
// swallowed. Controls met inside a sequence or a kept string act where they stand.
class TerminalParser {
public:
    static constexpr int kMaxParams = 16;
    static constexpr int kMaxParamValue = 65535;
    static constexpr int kMaxIntermediates = 2;
    static constexpr qsizetype kMaxStringBytes = 4096;
    static constexpr qsizetype kMaxClipboardBytes = 1024 * 1024;
    static constexpr int kTextChunk = 512;

    struct Sequence {
        std::uint8_t final = 0;
        std::uint8_t leader = 0;  // '<', '=', '>' or '?'; 0 when none
        int intermediateCount = 0;
        std::array<char, kMaxIntermediates> intermediates{};
        int count = 0;                                  // parameters and sub-parameters
        std::array<std::int32_t, kMaxParams> params{};  // -1: missing
        std::array<bool, kMaxParams> sub{};             // followed by ':' (a sub-parameter follows)

        // The parameter, or `fallback` when it is missing (or 0 and `zeroIsMissing`).
        int param(int i, int fallback, bool zeroIsMissing = false) const {
            if (i >= count || params[std::size_t(i)] < 0 ||
                (zeroIsMissing && params[std::size_t(i)] == 0))
                return fallback;
            return params[std::size_t(i)];
        }
        // The single intermediate byte, 0 when none; -1 when there are more.
        int intermediate() const {
            return intermediateCount == 0 ? 0 : intermediateCount == 1 ? intermediates[0] : -1;
        }
    };

    class Handler {
    public:
        // Printable characters; combining marks are separate code points.
        virtual void text(const char32_t* codepoints, int count) = 0;
        // A C0 control (below 0x20), or a C1 control decoded from UTF-8 (0x80 to 0x9F).
        virtual void control(char32_t code) = 0;
        virtual void escape(const Sequence& sequence) = 0;
        virtual void csi(const Sequence& sequence) = 0;
        virtual void osc(QByteArrayView data) = 0;
        virtual void dcs(QByteArrayView data) = 0;

    protected:
        ~Handler() = default;
    };

    void write(QByteArrayView bytes, Handler& handler);
    void reset();

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        Csi,
        CsiIgnore,         // too many leader or intermediate bytes: dropped at its end
        String,            // OSC or DCS, kept
        StringEscape,      // ESC inside a kept string: ST or the start of something else
        DropString,        // APC, PM, SOS, or a string over the cap
        DropStringEscape,  // ESC inside a dropped string
    };
    enum class StringKind : std::uint8_t { Osc, Dcs, Other };

    const char* ground(const char* p, const char* end, Handler& handler);
    void decodeUtf8(std::uint8_t c, Handler& handler);
    void pushCodepoint(char32_t cp, Handler& handler);
    void flushText(Handler& handler);
    void byte(std::uint8_t c, Handler& handler);
    void escapeByte(std::uint8_t c, Handler& handler);
    void csiByte(std::uint8_t c, Handler& handler);
    const char* csiRun(const char* p, const char* end, Handler& handler);
    bool paramByte(std::uint8_t c);
    void endString(Handler& handler);
    qsizetype stringCap() const;
    void startEscape();
    void startString(StringKind kind, bool keep);

    State m_state = State::Ground;
    // UTF-8 decoding
    char32_t m_codepoint = 0;
    int m_utf8Need = 0;
    char32_t m_utf8Min = 0;
    std::array<char32_t, kTextChunk> m_text{};
    int m_textCount = 0;
    // Escape and CSI
    Sequence m_seq;
    bool m_paramsStarted = false;
    bool m_inIntermediates = false;
    // Strings
    StringKind m_stringKind = StringKind::Other;
    QByteArray m_string;
};

}  // namespace varnu
