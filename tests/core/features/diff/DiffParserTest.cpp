/*
 * Feeds hand-written diff text to the parser and checks how it is cut into file sections, how each
 * line is classed and which path each section gets. Lines ahead of the first section are kept
 * apart as orphans. Inside a section, the counts in a hunk header settle whether a line is content
 * or a header, and that in turn drives the added and removed totals. The last test covers the
 * decoding of git's quoted names and the removal of the a/ and b/ prefixes.
 */
#include "features/diff/DiffParser.h"

#include <gtest/gtest.h>

#include "features/diff/DiffGitPath.h"

namespace varnu {
namespace {

using LineKind = DiffLine::Kind;

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no chunk it
// hands back an empty one, so the caller's checks fail without reading the front of an empty
// vector.
DiffFileChunk only(const QString& text) {
    const DiffParseResult r = DiffParser::parse(text);
    EXPECT_EQ(r.chunks.size(), 1u);
    return r.chunks.empty() ? DiffFileChunk{} : r.chunks.front();
}

std::vector<LineKind> kinds(const DiffFileChunk& c) {
    std::vector<LineKind> out;
    for (const DiffLine& l : c.lines)
        out.push_back(l.kind);
    return out;
}

TEST(DiffParserTest, EmptyAndOrphanText) {
    EXPECT_EQ(DiffParser::parse(QString()), DiffParseResult{});
    const DiffParseResult r = DiffParser::parse("warning: x\n\n+plus\n-minus\n");
    ASSERT_TRUE(r.chunks.empty());
    // The blank line and the empty end of the text are left out, and ids count the kept lines from
    // 0. "+plus" therefore has id 1 although it is the third line of the text.
    ASSERT_EQ(r.orphanLines.size(), 3u);
    EXPECT_EQ(r.orphanLines[1], (DiffLine{1, LineKind::addition, "+plus"}));
    EXPECT_EQ(r.orphanLines[2], (DiffLine{2, LineKind::removal, "-minus"}));
}

TEST(DiffParserTest, RenameWithEditsKeepsBothPathsAndCounts) {
    const DiffFileChunk c = only(
        "diff --git a/old.txt b/new.txt\nsimilarity index 90%\nrename from old.txt\n"
        "rename to new.txt\nindex 1..2 100644\n--- a/old.txt\n+++ b/new.txt\n@@ -1,2 +1,2 @@\n"
        " same\n-gone\n+came\n");
    EXPECT_EQ(c.path, "new.txt");
    EXPECT_EQ(c.oldPath, "old.txt");
    EXPECT_EQ(c.added, 1);
    EXPECT_EQ(c.removed, 1);
    ASSERT_EQ(c.lines.size(), 12u);  // the text's final line feed gives an empty last line
    // Ids inside a section match the line's position in it, starting with the "diff --git" line at
    // 0.
    EXPECT_EQ(c.lines[10].id, 10);
    // The "---" and "+++" lines ahead of the first hunk are meta and stay out of the totals,
    // though they begin with the same signs as changed lines.
    EXPECT_EQ(kinds(c),
              (std::vector<LineKind>{LineKind::meta, LineKind::meta, LineKind::meta, LineKind::meta,
                                     LineKind::meta, LineKind::meta, LineKind::meta, LineKind::hunk,
                                     LineKind::context, LineKind::removal, LineKind::addition,
                                     LineKind::context}));
}

TEST(DiffParserTest, PathsOfEachKindOfSection) {
    struct Case {
        const char* what;
        QString text;
        QString path;
        std::optional<QString> oldPath;
        bool binary;
    };
    // An old path is expected only for a rename or a copy. A deleted file keeps its own name
    // although its new side is /dev/null, and a mode change has only the "diff --git" line to name
    // it. If that line cannot be read either, the placeholder name is used.
    const Case cases[] = {
        {"pure rename", "diff --git a/a b/b\nsimilarity index 100%\nrename from a\nrename to b",
         "b", "a", false},
        {"new file", "diff --git a/x b/x\nnew file mode 100644\n--- /dev/null\n+++ b/x\n", "x",
         std::nullopt, false},
        {"deleted file", "diff --git a/x b/x\ndeleted file mode 100644\n--- a/x\n+++ /dev/null\n",
         "x", std::nullopt, false},
        {"mode change", "diff --git a/run.sh b/run.sh\nold mode 100644\nnew mode 100755", "run.sh",
         std::nullopt, false},
        {"binary",
         "diff --git a/img.png b/img.png\nindex 1..2\nBinary files a/img.png and b/img.png differ",
         "img.png", std::nullopt, true},
        {"copy", "diff --git a/a b/c\nsimilarity index 100%\ncopy from a\ncopy to c", "c", "a",
         false},
        {"quoted with space",
         "diff --git \"a/my file\" \"b/my file\"\n--- \"a/my file\"\n+++ \"b/my file\"", "my file",
         std::nullopt, false},
        {"octal escapes",
         "diff --git \"a/caf\\303\\251\" \"b/caf\\303\\251\"\nold mode 1\nnew mode 2", "caf\u00e9",
         std::nullopt, false},
        // git ends a name holding a space with a tab; the trailing space stays in the name
        {"trailing space", "diff --git a/x  b/x \n--- a/x \t\n+++ b/x \t\n", "x ", std::nullopt,
         false},
        // a plain name that holds " b/": the header is split where both sides agree
        {"name with b/ in it", "diff --git a/d b/e b/d b/e\nold mode 1\nnew mode 2", "d b/e",
         std::nullopt, false},
        {"only one side quoted", "diff --git a/x \"b/t\\tab\"\nold mode 1\nnew mode 2", "t\tab",
         std::nullopt, false},
        {"nothing names it", "diff --git nothing\nold mode 1", DiffParser::kUnnamedFile,
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DiffFileChunk chunk = only(c.text);
        EXPECT_EQ(chunk.path, c.path);
        EXPECT_EQ(chunk.oldPath, c.oldPath);
        EXPECT_EQ(chunk.isBinary, c.binary);
    }
}

// Content lines that begin with "--" or "++" stand in the diff as "---" / "+++" lines: the
// hunk's counts say they are content, so they are counted and never rename the file.
TEST(DiffParserTest, HunkCountsDecideWhatIsContent) {
    // The first hunk promises three old and three new lines. "--- old doc", " key: 1" and "---
    // a/sql" use up the old side; "+++ new doc", the same context line and "+++ b/other" use up
    // the new side. The second hunk adds one removal and two additions, giving 4 added and 3
    // removed.
    const DiffFileChunk c = only(
        "diff --git a/cfg.yml b/cfg.yml\nindex 1..2 100644\n--- a/cfg.yml\n+++ b/cfg.yml\n"
        "@@ -1,3 +1,3 @@\n--- old doc\n+++ new doc\n key: 1\n--- a/sql\n+++ b/other\n"
        "@@ -9 +9,2 @@\n-x\n\\ No newline at end of file\n+++i;\n+y\n");
    EXPECT_EQ(c.path, "cfg.yml");
    EXPECT_FALSE(c.oldPath);
    EXPECT_EQ(c.added, 4);
    EXPECT_EQ(c.removed, 3);
    EXPECT_EQ(c.lines[5].kind, LineKind::removal);
    EXPECT_EQ(c.lines[6].kind, LineKind::addition);
    // The "No newline" marker is neither an old nor a new line. If it used up a count, the hunk
    // would end before "+y".
    EXPECT_EQ(c.lines[12].kind, LineKind::meta);
    EXPECT_EQ(c.lines.back().kind, LineKind::context);
}

// A hunk cut short (the server's size cap) ends the counting without losing lines.
TEST(DiffParserTest, CutShortHunkAndCarriageReturns) {
    // The first hunk promises five lines a side and brings one. The next "diff --git" line must
    // still open a new section rather than be taken as the missing content.
    const DiffParseResult r = DiffParser::parse(
        "diff --git a/a b/a\n--- a/a\n+++ b/a\n@@ -1,5 +1,5 @@\n-one\r\n+uno\r\n"
        "diff --git a/b b/b\n--- a/b\n+++ b/b\n@@ -1 +1 @@\n-x\n+y");
    ASSERT_EQ(r.chunks.size(), 2u);
    // The carriage return belongs to the file's content, so it stays in the line's text.
    EXPECT_EQ(r.chunks[0].lines[4].text, "-one\r");
    EXPECT_EQ(r.chunks[0].added, 1);
    EXPECT_EQ(r.chunks[1].path, "b");
    EXPECT_EQ(r.chunks[1].removed, 1);
}

TEST(DiffParserTest, GitPathQuoting) {
    EXPECT_EQ(DiffGitPath::unquote(u"\"a\\\"b\\\\c\\td\\re\\nf\""), "a\"b\\c\td\re\nf");
    // \377 is the byte 0xFF, which cannot occur in UTF-8, so it decodes to the replacement
    // character.
    EXPECT_EQ(DiffGitPath::unquote(u"\"\\377\""), QString(QChar(0xFFFD)));
    // Escapes that are not recognised keep their backslash: \a is left as written, and 8 is not an
    // octal digit.
    EXPECT_EQ(DiffGitPath::unquote(u"\"\\a\\8\""), "\\a\\8");
    // The last backslash has nothing left to escape once the closing quote is taken off, so it
    // stands for itself.
    EXPECT_EQ(DiffGitPath::unquote(u"\"x\\\""), "x\\");
    // An octal escape takes three digits at most: \101 is 65, the letter A, and the 0 after it is
    // plain text.
    EXPECT_EQ(DiffGitPath::unquote(u"\"\\1010\""), "A0");
    EXPECT_EQ(DiffGitPath::unquote(u"plain"), "plain");
    // A lone quote mark is not a quoted name, as one character cannot both open and close it.
    EXPECT_EQ(DiffGitPath::unquote(u"\""), "\"");
    // No file name is left in any of these: a bare prefix, /dev/null with or without quotes,
    // nothing, or blanks alone.
    for (QStringView none : {u"a/", u"/dev/null", u"\"/dev/null\"", u"", u"  \t"})
        EXPECT_FALSE(DiffGitPath::stripDiffPrefix(none)) << none.toString().toStdString();
    // What follows the tab is a timestamp, as some diff tools write it, and is not part of the
    // name.
    EXPECT_EQ(DiffGitPath::stripDiffPrefix(u"b/x\t2020-01-01"), "x");
}

}  // namespace
}  // namespace varnu
