// The conversation's Markdown against md4c, a reference parser, on four documents: README-like
// prose, fence-heavy, links and emphasis heavy, and deep nesting. Ours does what the app does
// when it draws an answer: the block scanner, then the inline parser on every block's text
// except code, which is drawn verbatim. md4c parses the same UTF-8 with its GitHub dialect and
// callbacks that only count. Each document's ratio is the median of per-round ratios, both
// sides timed back to back in every round. Goal: at most 1.5x md4c on each document.
#include <md4c.h>

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <vector>

#include "BenchFigure.h"
#include "design/MarkdownInline.h"
#include "features/conversation/MarkdownLite.h"

namespace {

using namespace varnu;

// Compared with QString::size(), which counts UTF-16 units. The pieces below are plain ASCII, so
// each unit becomes one byte of UTF-8 and the figure holds for both parsers.
constexpr qsizetype kDocumentBytes = 256 * 1024;

// Appends whole copies, so the result passes the target by less than one piece and never ends
// inside a fence or table. The piece must not be empty, or the loop would not end.
QString repeatTo(const QString& piece) {
    QString out;
    int i = 0;
    // replace() edits in place, so each turn works on a copy and the piece keeps its %N. Every %N
    // in one copy gets the same number, starting at 0.
    while (out.size() < kDocumentBytes)
        out += QString(piece).replace(QStringLiteral("%N"), QString::number(i++));
    return out;
}

QString readmeLike() {
    return repeatTo(QStringLiteral(
        "## Section %N\n\n"
        "The service keeps a **small cache** in front of the route lookup, so a repeated "
        "request costs one hash probe. See [the guide](https://example.com/guide/%N) for the "
        "details, and run `make check` before sending a change.\n\n"
        "- install the *dependencies* with `scripts/deps`\n"
        "- build with `cmake --preset run`\n"
        "- run the tests\n\n"
        "```sh\n"
        "cmake --preset run && cmake --build build/run -j4\n"
        "```\n\n"
        "| option | default | meaning |\n"
        "|---|---|---|\n"
        "| `--jobs` | 4 | parallel builds |\n"
        "| `--quiet` | off | less output |\n\n"
        "> Note: the cache is **per process**.\n\n"));
}

// Only the opening line of a piece is prose. The emphasis, link and tag characters inside the
// fences are literal text in Markdown and should cost no inline parsing.
QString fenceHeavy() {
    return repeatTo(QStringLiteral(
        "Here is the change to `route_%N.cpp`:\n\n"
        "```cpp\n"
        "Route* Router::lookup(std::string_view path) {\n"
        "    if (auto* hit = m_cache.find(path); hit != nullptr) // *fast* path [cached]\n"
        "        return hit->second;\n"
        "    Route* route = m_table.match(path); // `slow` __path__ <a> ~~x~~\n"
        "    m_cache.insert(path, route);\n"
        "    return route;\n"
        "}\n"
        "```\n\n"
        "```diff\n"
        "- return m_table.match(path);\n"
        "+ return cachedMatch(path); // **bold** in code stays *verbatim*\n"
        "```\n\n"));
}

QString linksAndEmphasis() {
    return repeatTo(QStringLiteral(
        "The **[router](https://example.com/router/%N)** now _caches_ lookups (*see* "
        "<https://example.com/issues/%N>), ~~drops~~ **keeps** the `table`, and *links* "
        "[one](https://a.example/%N), [two](https://b.example/%N) and "
        "[three](https://c.example/%N) with ***strong emphasis*** and __underscored "
        "strength__ around `code spans` and **nested *emphasis* inside** strong text.\n\n"));
}

// Each level is indented by the width of its parent's marker, two columns for "- " and three for
// "1. ", which is what makes it a child and not a sibling. The last paragraph nests runs of
// asterisks, so closers must be matched to the right openers.
QString deepNesting() {
    return repeatTo(
        QStringLiteral("> quoted %N with **strong** text\n"
                       "> > nested quote with *emphasis* and `code`\n"
                       "> > > deeper still [link](https://example.com/%N)\n\n"
                       "- level one *item* %N\n"
                       "  - level two **item**\n"
                       "    - level three `item`\n"
                       "      - level four [item](https://example.com/deep/%N)\n"
                       "        - level five ~~item~~\n\n"
                       "1. first\n"
                       "   1. nested **first**\n"
                       "      1. nested *again*\n\n"
                       "***bold *italic **bold again** italic* bold***\n\n"));
}

// What the app does to draw one answer: blocks, then inline runs of every block that is not
// code.
size_t oursOnce(const QString& source) {
    // Returned and finally printed, so the compiler cannot drop the parsing as unused. It is not
    // comparable with md4c's sum, which counts other things.
    size_t sink = 0;
    for (const MarkdownLite::Block& b : MarkdownLite::blocks(source)) {
        if (b.kind == MarkdownLite::Block::Kind::code) {
            sink += size_t(b.text.size());
            continue;
        }
        // No switch on the kind is needed: the loops over items, head and rows do nothing for a
        // block that has none.
        sink += size_t(MarkdownInline::spans(b.text).spans.size());
        for (const QString& item : b.items)
            sink += size_t(MarkdownInline::spans(item).spans.size());
        for (const QString& cell : b.head)
            sink += size_t(MarkdownInline::spans(cell).spans.size());
        for (const QStringList& row : b.rows)
            for (const QString& cell : row)
                sink += size_t(MarkdownInline::spans(cell).spans.size());
    }
    return sink;
}

// Serves both entering and leaving, so each block counts twice. Returning 0 lets md4c go on; any
// other value would abort the parse.
int md4cBlock(MD_BLOCKTYPE, void*, void* sum) {
    ++*static_cast<size_t*>(sum);
    return 0;
}
int md4cSpan(MD_SPANTYPE, void*, void* sum) {
    ++*static_cast<size_t*>(sum);
    return 0;
}
// Adds the length of the text, not the number of calls.
int md4cText(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE size, void* sum) {
    *static_cast<size_t*>(sum) += size;
    return 0;
}

size_t md4cOnce(const QByteArray& utf8) {
    // The braces zero the fields not set below, among them abi_version, which md4c requires to be
    // 0, and the optional debug callback.
    MD_PARSER parser{};
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = md4cBlock;
    parser.leave_block = md4cBlock;
    parser.enter_span = md4cSpan;
    parser.leave_span = md4cSpan;
    parser.text = md4cText;
    size_t sink = 0;
    // The last argument comes back as each callback's sum. For a paragraph holding only **x**,
    // document, paragraph and strong give 2 each and the text 1, so sink ends at 7.
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &sink);
    return sink;
}

void documentFigure(const char* name, const QString& source) {
    // Converted before any timing, so md4c is not charged for it.
    const QByteArray utf8 = source.toUtf8();
    constexpr int kRounds = 15;
    std::vector<double> ours, theirs, ratios;
    size_t sink = 0;
    const auto timeOurs = [&] {
        const double t0 = bench::threadCpuMs();
        sink += oursOnce(source);
        return bench::threadCpuMs() - t0;
    };
    const auto timeMd4c = [&] {
        const double t0 = bench::threadCpuMs();
        sink += md4cOnce(utf8);
        return bench::threadCpuMs() - t0;
    };
    // One unrecorded run of each, so that the first round does not pay for cold caches and first
    // allocations.
    timeOurs();
    timeMd4c();
    for (int round = 0; round < kRounds; ++round) {
        double o = 0, m = 0;
        // The order alternates, so an advantage of running second does not always fall to the same
        // parser. Of 15 rounds, ours goes first in 8.
        if (round % 2) {
            m = timeMd4c();
            o = timeOurs();
        } else {
            o = timeOurs();
            m = timeMd4c();
        }
        ours.push_back(o);
        theirs.push_back(m);
        // A slowdown that covers a whole round cancels out: 3 ms over 2 ms and 6 ms over 4 ms both
        // give 1.5.
        ratios.push_back(o / m);
    }
    const double ratio = bench::median(ratios);
    std::printf("markdown, %s: %lld KB, ours %.2f ms, md4c %.2f ms (sink %zu)\n", name,
                static_cast<long long>(utf8.size() / 1024), bench::median(ours),
                bench::median(theirs), sink);
    char figureName[128];
    std::snprintf(figureName, sizeof figureName, "Markdown vs md4c, %s", name);
    // Exactly 1.5 passes. The two times shown are medians taken separately, so their quotient can
    // differ a little from the ratio.
    bench::figure(figureName, "<= 1.5x", ratio <= 1.5, "%.2fx (%.2f vs %.2f ms)", ratio,
                  bench::median(ours), bench::median(theirs));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The document is built before the call starts, outside both clocks, and freed before the next
    // one is made.
    documentFigure("README-like", readmeLike());
    documentFigure("fence-heavy", fenceHeavy());
    documentFigure("links and emphasis", linksAndEmphasis());
    documentFigure("deep nesting", deepNesting());
    return 0;
}
