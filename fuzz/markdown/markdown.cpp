// The agent's prose is Markdown from outside: every text scans into blocks that hold only
// text of the source, inline parsing of every block keeps to its text, and a link is only
// ever an http or https address. The inline scanner's vector path stops where the scalar one
// does, from every start.

#include <algorithm>

#include "common/FuzzCheck.h"
#include "design/MarkdownInline.h"
#include "design/MarkdownInlineScan.h"
#include "features/conversation/MarkdownLite.h"

using namespace varnu;

namespace {

void checkInline(const QString& text) {
    qsizetype chars = 0;
    for (const ProseRun& run : MarkdownInline::parse(text)) {
        FUZZ_CHECK(!run.text.isEmpty());
        chars += run.text.size();
        if (!run.link.isEmpty()) {
            const QString scheme = run.link.scheme();
            FUZZ_CHECK(scheme == u"http" || scheme == u"https");
            FUZZ_CHECK(!run.link.host().isEmpty());
            FUZZ_CHECK(run.link.isValid());
        }
    }
    FUZZ_CHECK(chars <= text.size());
}

// From every start, over an end a few vector steps away (varied, so every tail length comes
// up), so that a long plain text stays linear.
void checkScan(const QString& text) {
    const auto* d = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (const bool strike : {false, true}) {
        for (qsizetype from = 0; from <= n; ++from) {
            const qsizetype end = std::min(n, from + 40 + from % 23);
            FUZZ_CHECK(markdownNextSpecial(d, from, end, strike, markdownSimdBest()) ==
                       markdownNextSpecial(d, from, end, strike, MarkdownSimd::scalar));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString source = size % 2 == 1 ? fuzz::units(data + 1, size - 1)
                                         : QString::fromUtf8(fuzz::bytes(data, size));
    const QString normal = QString(source).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    checkScan(source);
    const std::vector<MarkdownLite::Block> blocks = MarkdownLite::blocks(source);
    FUZZ_CHECK(blocks == MarkdownLite::blocks(source));
    for (const MarkdownLite::Block& b : blocks) {
        using Kind = MarkdownLite::Block::Kind;
        switch (b.kind) {
            case Kind::para:
                FUZZ_CHECK(!b.text.isEmpty() && normal.contains(b.text));
                checkInline(b.text);
                break;
            case Kind::code:
                FUZZ_CHECK(normal.contains(b.text));
                break;
            case Kind::heading:
                FUZZ_CHECK(b.level >= 1 && b.level <= 6);
                checkInline(b.text);
                break;
            case Kind::list:
                FUZZ_CHECK(!b.items.isEmpty());
                for (const QString& item : b.items)
                    checkInline(item);
                break;
            case Kind::quote:
            case Kind::table:
                checkInline(b.text);
                for (const QString& cell : b.head)
                    checkInline(cell);
                break;
            case Kind::rule:
                break;
        }
    }
    return 0;
}
