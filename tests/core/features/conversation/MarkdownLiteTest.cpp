/*
 * Pins how MarkdownLite::blocks divides a text into blocks, using small sources whose expected
 * result is written as one readable line. The describe helper parses a source and flattens the
 * blocks into that notation, and the table test and the line-end test both compare its output. The
 * last test skips the notation and only counts blocks, since its inputs run to tens of thousands
 * of repeated markers.
 */
#include <gtest/gtest.h>

#include "features/conversation/MarkdownLite.h"

namespace varnu {
namespace {

using BlockKind = MarkdownLite::Block::Kind;

// One block per line of the description: "code(lang):body", "h2:text", "ul[a|b]",
// "ol[a]", "quote:text", "table[a|b]{c|d}", "para:text", "rule". Line feeds read "⏎".
QString describe(const QString& source) {
    QStringList out;
    // Line feeds inside a block become a visible sign, so a break within a block cannot be
    // mistaken for the " / " that separates blocks.
    const auto flat = [](QString s) { return s.replace(u'\n', u'⏎'); };
    for (const MarkdownLite::Block& b : MarkdownLite::blocks(source)) {
        switch (b.kind) {
            case BlockKind::code:
                out << "code(" + b.lang + "):" + flat(b.text);
                break;
            case BlockKind::heading:
                out << "h" + QString::number(b.level) + ":" + b.text;
                break;
            case BlockKind::list:
                // The conditional yields a plain character pointer, so it is wrapped in a QString
                // before the strings are added.
                out << QString(b.ordered ? "ol" : "ul") + "[" + flat(b.items.join('|')) + "]";
                break;
            case BlockKind::quote:
                out << "quote:" + flat(b.text);
                break;
            case BlockKind::table: {
                QString t = "table[" + b.head.join('|') + "]";
                // Each row gets its own braces, so a row with no text still shows, as {}.
                for (const QStringList& row : b.rows)
                    t += "{" + row.join('|') + "}";
                out << t;
                break;
            }
            case BlockKind::para:
                out << "para:" + flat(b.text);
                break;
            case BlockKind::rule:
                out << "rule";
                break;
        }
    }
    return out.join(" / ");
}

TEST(MarkdownLite, Blocks) {
    struct Case {
        const char* source;
        const char* blocks;
    };
    // Many cases pin which reading wins when a line fits several. "- - -" is a rule and not a
    // list, and "---" under a line of text is a rule and does not turn that text into a heading. A
    // heading keeps its line even above a table's dashes, whereas a list marker gives way to the
    // table. A column needs three dashes: "--|--" stays paragraph text. An indented "- b" joins
    // the list as an item of its own, but an indented "1. b" under a bullet is kept as text of
    // that item.
    const Case cases[] = {
        {"", ""},
        {"  \n\t\n", ""},
        {"a\r\nb\r\n\r\n- c", "para:a⏎b / ul[c]"},
        // fences
        {"```python\n  x = 1  \n\ny\n```", "code(python):  x = 1  ⏎⏎y"},
        {"~~~\n```\nin\n~~~", "code():```⏎in"},
        {"```\ncode\n```end\nafter", "code():code / para:after"},
        {"````\nx", "para:````⏎x"},
        {"``` js title\nx", "para:``` js title⏎x"},
        {"```c++\nnever closed\n\n# still code", "code(c++):never closed⏎⏎# still code"},
        // rules before lists
        {"---\n***\n___\n- - -\n* * *", "rule / rule / rule / rule / rule"},
        {"--", "para:--"},
        {"Title\n---", "para:Title / rule"},
        {"Title\n===", "para:Title⏎==="},
        // headings
        {"# A\n###### A\n####### A\n#A\n ## A", "h1:A / h6:A / para:####### A⏎#A / para: ## A"},
        {"## A ##\n##    A", "h2:A ## / h2:A"},
        // tables
        {"a | b\n---|---\nc | d\nafter", "table[a|b]{c|d} / para:after"},
        {"| a | b |\n|:---|---:|\n|\n| x \\| y |", "table[a|b]{}{x \\|y}"},
        {"a | b\n--|--", "para:a | b⏎--|--"},
        {"# h | x\n---|---", "h1:h | x / para:---|---"},
        {"- a | b\n---|---", "table[- a|b]"},
        {"a|b\n---|---\n\nc", "table[a|b] / para:c"},
        // lists
        {"- a\n* b\n+ c", "ul[a|b|c]"},
        {"1. a\n2) b", "ol[a|b]"},
        {"3. x\n7. y", "ol[x|y]"},
        {"- a\n1. b", "ul[a] / ol[b]"},
        {"- a\n  1. b", "ul[a⏎1. b]"},
        {"- a\n  - b", "ul[a|b]"},
        {"- a\n  more", "ul[a⏎more]"},
        {"- a\nmore", "ul[a] / para:more"},
        {"- a\n\n- b", "ul[a] / ul[b]"},
        {"-a\n1.5 million", "para:-a⏎1.5 million"},
        {"- ", "ul[]"},
        // quotes
        {"> a\n> b", "quote:a⏎b"},
        {">a\n>  b\n> > c", "quote:a⏎ b⏎> c"},
        {"> a\nb", "quote:a / para:b"},
        // paragraphs end at block starts
        {"a\n- x", "para:a / ul[x]"},
        {"a\n> x", "para:a / quote:x"},
        {"a\n1. x", "para:a / ol[x]"},
        {"a\n# x", "para:a / h1:x"},
        {"a\n```\nx\n```", "para:a / code():x"},
        {"a\n***", "para:a / rule"},
        {"a\nb | c\n---|---", "para:a / table[b|c]"},
        {"a\n  # x", "para:a / para:  # x"},
        // unicode digits and blanks
        {"\u0663. x\n\u00a0\u2003\n", "ol[x]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(QString::fromUtf8(c.source)), QString::fromUtf8(c.blocks)) << c.source;
}

TEST(MarkdownLite, LineEndsAreFoundWhereverTheyFall) {
    // Line feeds are looked for in blocks of several characters: a line may end at any
    // offset, and a carriage return may sit on either side of a block's edge.
    for (int length = 0; length < 20; ++length) {
        // Growing the first line by one character per round moves each later line end through
        // twenty successive offsets.
        const QString first = QString("x").repeated(length);
        for (const char* end : {"\n", "\r\n"}) {
            // The carriage return after z has no line feed behind it, so it belongs to the text
            // and must come out again.
            const QString in = first + end + "- y" + end + end + "z\r";
            // With length 0 the input starts with a bare line end, which makes no paragraph.
            const QString para = length == 0 ? "" : "para:" + first + " / ";
            EXPECT_EQ(describe(in), para + "ul[y] / para:z\r") << length << end;
        }
    }
}

TEST(MarkdownLite, HostileInputStaysLinear) {
    // Deep quote and list nesting, endless fences and pipes: all flat, all fast.
    const QString deep = QString(">").repeated(100000) + " x";
    // A quote gives up one marker and keeps the rest as its text, so any depth of nesting stays a
    // single block.
    ASSERT_EQ(MarkdownLite::blocks(deep).size(), 1u);
    const QString pipes = QString("|").repeated(50000) + "\n" + QString("---|").repeated(20000);
    ASSERT_EQ(MarkdownLite::blocks(pipes).size(), 1u);
    // Every item but the first is indented by two spaces, and such items join the same flat list.
    const QString items = QString("- a\n  ").repeated(50000);
    ASSERT_EQ(MarkdownLite::blocks(items).size(), 1u);
    // Fences pair up: 30000 of them make 15000 empty code blocks, and the last one, never closed,
    // opens one more.
    const QString fences = QString("```\n").repeated(30001);
    EXPECT_EQ(MarkdownLite::blocks(fences).size(), 15001u);
}

}  // namespace
}  // namespace varnu
