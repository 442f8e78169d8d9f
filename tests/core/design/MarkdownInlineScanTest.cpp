#include <gtest/gtest.h>

#include <string>

#include "design/MarkdownInlineScan.h"

namespace varnu {
namespace {

// The answer by definition: the first unit of the set from `from`, or `n`.
qsizetype expectedStop(const std::u16string& text, qsizetype from, qsizetype n, bool strike) {
    const std::u16string stops = strike ? u"\\`*_[!]<~" : u"\\`*_[!]<";
    for (qsizetype i = from; i < n; ++i)
        if (stops.find(text[size_t(i)]) != std::u16string::npos)
            return i;
    return n;
}

// Every stop character at every offset around the 16- and 32-unit boundaries, in runs of
// characters a vector compare could confuse with one: neighbours in value of each stop, "^"
// (inside the range test, skipped after it), the same low byte under another high byte,
// values with the top bit set, and "~" when strikethrough is off. Both paths, from every
// start, give the same answer as the definition.
TEST(MarkdownInlineScan, EveryPathStopsAtTheFirstMarkFromEveryStart) {
    const std::u16string lookAlikes = {u'a',   u'^',   u' ',   u'"',   u')',   u'+',
                                       u';',   u'=',   u'Z',   u'}',   0x7f,   0x015b,
                                       0x012a, 0x5b00, 0x2a00, 0xff5b, 0x8000, 0xffff,
                                       0x0000, u'\n',  0x205e, 0x5e5e, 0xfe3c, u'~'};
    std::vector<std::u16string> fillers;
    for (const char16_t c : lookAlikes)
        fillers.emplace_back(48, c);
    // All of them in turn, and carets with a look-alike between them.
    std::u16string mixed;
    std::u16string carets;
    for (size_t i = 0; i < 48; ++i) {
        mixed += lookAlikes[i % lookAlikes.size()];
        carets += i % 3 == 2 ? lookAlikes[i % lookAlikes.size()] : u'^';
    }
    fillers.push_back(mixed);
    fillers.push_back(carets);

    const std::u16string marks = u"\\`*_[!]<~";
    const MarkdownSimd paths[] = {MarkdownSimd::scalar, markdownSimdBest()};
    for (const std::u16string& filler : fillers) {
        for (const char16_t mark : marks) {
            for (size_t at = 0; at <= 40; ++at) {
                std::u16string text = filler;
                text[at] = mark;
                for (const qsizetype n : {qsizetype(at + 1), qsizetype(at + 9), qsizetype(48)}) {
                    for (qsizetype from = 0; from <= n; ++from) {
                        for (const bool strike : {false, true}) {
                            const qsizetype want = expectedStop(text, from, n, strike);
                            for (const MarkdownSimd simd : paths) {
                                ASSERT_EQ(markdownNextSpecial(text.data(), from, n, strike, simd),
                                          want)
                                    << "mark " << int(mark) << " at " << at << ", filler "
                                    << int(filler[at == 0 ? 1 : 0]) << ", from " << from << ", n "
                                    << n << ", strike " << strike << ", path " << int(simd);
                            }
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace varnu
