#include "features/diff/DiffPanelPresentation.h"

#include <gtest/gtest.h>

namespace varnu {
namespace {

namespace P = DiffPanelPresentation;

// The copied command is pasted into a shell on the host: a path must reach git as one
// word, whatever it holds.
TEST(DiffPanelPresentationTest, CopiedCommandQuotesThePathForTheShell) {
    const std::pair<QString, QString> cases[] = {
        {"src/app/main.c", "git diff HEAD -- src/app/main.c"},
        {"my file.txt", "git diff HEAD -- 'my file.txt'"},
        {"it's", "git diff HEAD -- 'it'\\''s'"},
        {"$(rm -rf ~);`x`", "git diff HEAD -- '$(rm -rf ~);`x`'"},
        {"*.c", "git diff HEAD -- '*.c'"},
        {"caf\u00e9", "git diff HEAD -- 'caf\u00e9'"},
        {"", "git diff HEAD -- ''"},
        // Control characters are spelt out, so the copied command holds none: pasted, an
        // escape or a ^U would edit the command line (or end a bracketed paste) as typed.
        {"a\nb", "git diff HEAD -- $'a\\x0ab'"},
        {"ls\x1b[201~\x15touch F\r", "git diff HEAD -- $'ls\\x1b[201~\\x15touch F\\x0d'"},
        {"it's \\\t1", "git diff HEAD -- $'it\\'s \\\\\\x091'"},
        {"\x7f\u009b1", "git diff HEAD -- $'\\x7f\\xc2\\x9b1'"},
    };
    for (const auto& [path, command] : cases) {
        EXPECT_EQ(P::gitDiffCommand(path), command) << path.toStdString();
        for (const QChar c : P::gitDiffCommand(path))
            EXPECT_TRUE(c >= u' ' && c != u'\x7f' && (c < u'\x80' || c >= u'\xa0'))
                << path.toStdString();
    }
}

TEST(DiffPanelPresentationTest, RowTexts) {
    EXPECT_EQ(P::fileCount(1), "1 file");
    EXPECT_EQ(P::fileCount(3), "3 files");
    EXPECT_EQ(P::moreLines(1), "1 more lines in this file. ");
    DiffEntry renamed{"new.txt", "old.txt", "R", "renamed", std::nullopt};
    EXPECT_EQ(P::tooltip(renamed), "old.txt \u2192 new.txt");
    EXPECT_EQ(P::statusRole("DD"), Role::Danger);

    DiffFileChunk binary;
    binary.isBinary = true;
    EXPECT_TRUE(
        P::emptyBodyNote({"b", {}, "M", "modified", binary}, false)->startsWith("Binary file"));
    EXPECT_FALSE(P::emptyBodyNote({"c", {}, "M", "modified", DiffFileChunk{}}, false));
    EXPECT_TRUE(P::emptyBodyNote({"u", {}, "U", "unmerged", {}}, true)->contains("size cap"));
    EXPECT_EQ(*P::emptyBodyNote({"u", {}, "U", "unmerged", {}}, false),
              "git listed this file as unmerged but produced no diff for it.");
    EXPECT_TRUE(P::emptyBodyNote({"n", {}, "??", "untracked", {}}, false)->contains("git add"));
}

}  // namespace
}  // namespace varnu
