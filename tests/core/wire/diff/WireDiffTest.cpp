/*
 * Checks the defaults and type checks of a workspace diff answer, and the wording and identity of
 * its changed files.
 */
#include <gtest/gtest.h>

#include "../WireTestSupport.h"
#include "wire/WireDiff.h"

namespace varnu {
namespace {

TEST(WireDiffTest, DefaultsAndStrictTypes) {
    // No member is required at the top level, yet one of the wrong type still fails; null for
    // truncated reads as false.
    EXPECT_EQ(test::decoded<WorkspaceDiffResponse>("{}"), WorkspaceDiffResponse{});
    EXPECT_FALSE(test::decoded<WorkspaceDiffResponse>(R"({"truncated":null})").truncated);
    test::expectDecodeTable<WorkspaceDiffResponse>({
        {R"({"truncated":1})", false},
        {R"({"diff":[]})", false},
        {R"({"changedFiles":{}})", false},
        {R"({"changedFiles":[{"path":"a"}]})", false},
        {R"({"changedFiles":[{"path":"a","status":"M"}]})", true},
    });
}

TEST(WireDiffTest, StatusLabelsMatchExactly) {
    struct Case {
        const char* status;
        const char* label;
    };
    // Unlisted codes come back unchanged: "m" and "M " are not folded or trimmed to "modified".
    for (const Case& c : {Case{"M", "modified"}, Case{"A", "added"}, Case{"D", "deleted"},
                          Case{"R", "renamed"}, Case{"C", "copied"}, Case{"U", "unmerged"},
                          Case{"??", "untracked"}, Case{"!!", "ignored"}, Case{"m", "m"},
                          Case{"M ", "M "}, Case{"", ""}, Case{"RM", "RM"}}) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ((ChangedFile{"f", c.status}.statusLabel()), c.label);
    }
    // The id ignores the status, so a file keeps it when its status changes, while equality sees
    // the difference.
    EXPECT_EQ((ChangedFile{"f", "M"}.id()), (ChangedFile{"f", "A"}.id()));
    EXPECT_NE((ChangedFile{"f", "M"}), (ChangedFile{"f", "A"}));
}

}  // namespace
}  // namespace varnu
