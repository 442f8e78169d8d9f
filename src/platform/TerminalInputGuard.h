#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>

namespace varnu {

// Stands between a program's output and libvterm's parser, which trusts what it is given:
// it counts a control sequence's parameters into a fixed array without a bound, multiplies
// their values without an overflow check, and prints the bodies of strings it does not know.
// The guard follows the same grammar byte by byte (its state carries across writes) and
// hands on only bounded, well-formed pieces:
//  - text runs as they are, control characters where the parser would act on them;
//  - each escape or control sequence whole and rewritten: at most kMaxParams parameters
//    and sub-parameters, each value clamped to kMaxParamValue (a colour change with more
//    is cut into several that together do the same; any other sequence keeps its first
//    kMaxParams), sequences with more leader or intermediate bytes than any terminal
//    uses are dropped;
//  - OSC and DCS strings whole once terminated, dropped when longer than kMaxStringBytes;
//    APC, PM and SOS strings, which the parser would print as text, dropped.
class TerminalInputGuard {
public:
    static constexpr int kMaxParams = 16;
    static constexpr int kMaxParamValue = 65535;
    static constexpr int kMaxLeaders = 2;
    static constexpr int kMaxIntermediates = 2;
    static constexpr qsizetype kMaxStringBytes = 4096;
    // Parameters kept of one colour change before it is cut (the rest are dropped).
    static constexpr int kMaxStoredParams = 64;

    class Sink {
    public:
        // Text, or control characters met inside a sequence (never an ESC).
        virtual void guardedText(QByteArrayView bytes) = 0;
        // One or more whole sequences, each starting with ESC.
        virtual void guardedSequence(QByteArrayView bytes) = 0;

    protected:
        ~Sink() = default;
    };

    void write(QByteArrayView bytes, Sink& sink);
    // Forgets a sequence in progress.
    void reset();

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        Csi,
        String,            // OSC or DCS, kept
        StringEscape,      // ESC inside a kept string: ST or the start of something else
        DropString,        // APC, PM, SOS, or a string over the cap
        DropStringEscape,  // ESC inside a dropped string
    };
    enum class CsiPhase : std::uint8_t { Leader, Params, Intermediates };
    enum class StringKind : std::uint8_t { Osc, Dcs, Other };

    struct Param {
        std::int32_t value = -1;  // -1: missing
        bool more = false;        // followed by ':' (a sub-parameter follows)
    };

    void byte(std::uint8_t c, Sink& sink);
    void escapeByte(std::uint8_t c, Sink& sink);
    void csiByte(std::uint8_t c, Sink& sink);
    void stringByte(std::uint8_t c, Sink& sink);
    void startEscape();
    void startCsi();
    void startString(StringKind kind, bool keep);
    void dispatchCsi(std::uint8_t final, Sink& sink);
    void appendCsi(QByteArray& out, int first, int end, std::uint8_t final) const;
    void emitSgr(Sink& sink);

    State m_state = State::Ground;
    // Escape and CSI
    CsiPhase m_phase = CsiPhase::Leader;
    bool m_overflow = false;
    int m_leaderCount = 0;
    int m_intermediateCount = 0;
    int m_paramCount = 0;
    std::array<char, kMaxLeaders> m_leaders{};
    std::array<char, kMaxIntermediates> m_intermediates{};
    std::array<Param, kMaxStoredParams> m_params{};
    // Strings
    StringKind m_stringKind = StringKind::Other;
    QByteArray m_string;
    QByteArray m_out;  // scratch for a rewritten sequence
};

}  // namespace varnu
