#include <gtest/gtest.h>

#include "features/conversation/LongText.h"
#include "features/conversation/MarkdownLite.h"

namespace varnu {
namespace {

TEST(LongText, CapKeepsWholeLinesAndCountsTheRest) {
    struct Case {
        const char* name;
        QString text;
        qsizetype cap;
        QString shown;
        qsizetype hidden;
    };
    const Case cases[] = {
        {"fits", "one\ntwo", 7, "one\ntwo", 0},
        {"cut after the last whole line", "aaaa\nbbbb\ncccc\ndddd", 12, "aaaa\nbbbb\n", 2},
        {"a trailing break is no line of its own", "aaaa\nbbbb\ncc\n", 7, "aaaa\n", 2},
        {"one long line is cut where the cap is", "abcdefghij", 4, "abcd", 1},
        {"a surrogate pair is not split", QString::fromUtf8("abc\xF0\x9F\x98\x80xyz"), 4, "abc", 1},
    };
    for (const Case& c : cases) {
        const Conversation::CappedText capped = Conversation::capText(c.text, c.cap);
        EXPECT_EQ(capped.shown, c.shown) << c.name;
        EXPECT_EQ(capped.hiddenLines, c.hidden) << c.name;
    }
}

TEST(LongText, PartsJoinToTheTextAndEachReadsAsMarkdown) {
    // Prose with a long code block that cuts fall inside of.
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("Paragraph %1 of the answer.\n\n").arg(i);
    text += QStringLiteral("```python\n");
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("print(%1)\n").arg(i);
    text += QStringLiteral("```\nAfter the code.\n");

    const std::vector<QString> parts = Conversation::splitText(text, 300);
    ASSERT_GT(parts.size(), 4u);
    QString joined;
    size_t codeParts = 0;
    for (const QString& part : parts) {
        EXPECT_LE(part.size(), 300 + QStringLiteral("```python\n\n```").size());
        // Every part parses alone; one inside the code block is a code block of its language.
        const std::vector<MarkdownLite::Block> blocks = MarkdownLite::blocks(part);
        for (const MarkdownLite::Block& b : blocks) {
            if (b.kind == MarkdownLite::Block::Kind::code) {
                EXPECT_EQ(b.lang, "python");
                ++codeParts;
            }
        }
        QString body = part;
        // Without the fences a cut added, the parts are the text again.
        if (joined.endsWith(QStringLiteral("\n```")) &&
            body.startsWith(QStringLiteral("```python\n"))) {
            joined.chop(3);  // the fence a cut added; the line break was the text's
            body.remove(0, 10);
        }
        joined += body;
    }
    EXPECT_EQ(joined, text);
    EXPECT_GE(codeParts, 2u);
    EXPECT_EQ(Conversation::splitText(QStringLiteral("short")), std::vector<QString>{"short"});
}

}  // namespace
}  // namespace varnu
