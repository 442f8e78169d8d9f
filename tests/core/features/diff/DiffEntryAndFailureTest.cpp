/*
 * Checks how the server's file list is joined with parsed diff sections, and how a failed request
 * becomes a message with flags for the panel. The merge tests feed both lists in by hand, so each
 * mismatch between them can be set up without running git. The failure tests pass an error, a
 * workspace and a fixed time, then compare the headline, the detail and the three flags. The
 * workspace matters as much as the error: its host name appears in the text, and its status
 * changes the outcome for a missing folder.
 */
#include <gtest/gtest.h>

#include "features/diff/DiffEntry.h"
#include "features/diff/DiffFailure.h"
#include "wire/APIError.h"
#include "wire/WireErrorCode.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

DiffFileChunk chunk(QString path, std::optional<QString> oldPath = std::nullopt, int added = 0) {
    DiffFileChunk c;
    c.path = std::move(path);
    c.oldPath = std::move(oldPath);
    c.added = added;
    return c;
}

TEST(DiffEntryTest, MergesServerFilesWithSections) {
    // The cases are a rename whose old path differs from the section's, a rename in git's quoted
    // form, a file with no section, a path with two sections, and a two-letter status.
    const std::vector<ChangedFile> files = {
        {"old.txt -> new.txt", "R"},
        {"\"caf\\303\\251 1.txt\" -> \"caf\\303\\251 2.txt\"", "R"},
        {"notes.txt", "??"},
        {"dup", "M"},
        {"x", "MM"},
    };
    const std::vector<DiffFileChunk> chunks = {chunk("new.txt", "older.txt"),
                                               chunk("caf\u00e9 2.txt"), chunk("dup", {}, 1),
                                               chunk("dup", {}, 2), chunk("stray", "was")};
    const std::vector<DiffEntry> entries = DiffEntry::merge(files, chunks);
    // Five listed files plus "stray", which has a section but no place in the list. The two "dup"
    // sections share one entry.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].path, "new.txt");
    EXPECT_EQ(entries[0].oldPath, "old.txt");  // the server's old path wins
    EXPECT_TRUE(entries[0].chunk);
    // The octal escapes \303\251 are the two UTF-8 bytes of "é". They must be decoded before the
    // lookup, or the section with the plain name would not be found.
    EXPECT_EQ(entries[1].path, "caf\u00e9 2.txt");
    EXPECT_EQ(entries[1].oldPath, "caf\u00e9 1.txt");
    EXPECT_TRUE(entries[1].chunk);
    EXPECT_EQ(entries[2].label, "untracked");
    EXPECT_FALSE(entries[2].chunk);
    EXPECT_EQ(entries[3].chunk->added, 2);  // the later section of one path
    EXPECT_EQ(entries[4].label, "MM");
    // An entry built from a section alone takes both paths from it, has an empty status and is
    // labelled "changed".
    EXPECT_EQ(entries[5], (DiffEntry{"stray", "was", "", "changed", chunks[4]}));
    EXPECT_TRUE(DiffEntry::merge({}, {}).empty());

    EXPECT_EQ(diffStatusMark("U"), DiffStatusMark::conflict);
    EXPECT_EQ(diffStatusMark("AA"), DiffStatusMark::conflict);
    EXPECT_EQ(diffStatusMark("??"), DiffStatusMark::untracked);
    EXPECT_EQ(diffStatusMark("!!"), DiffStatusMark::ignored);
    EXPECT_EQ(diffStatusMark(""), DiffStatusMark::ordinary);
}

TEST(DiffFailureTest, EachErrorGetsItsSentenceAndFlags) {
    Workspace w;
    w.agentHostHostname = "devbox";
    w.status = WorkspaceStatus::running;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The flags are separate because they do not move together: "it broke" allows a retry by hand
    // but neither waits nor polls, while an offline host does all three.
    struct Case {
        APIError error;
        QString starts;
        std::optional<QString> detail;
        bool waiting, retry, poll;
    };
    // Read from the error code itself, so the expected sentence follows its wording. The
    // dereference needs this code to have such a text.
    const QString timeoutCopy = *WireErrorCode(WireErrorCode::fsTimeout).actionableCopy();
    // Some rows differ in just one respect. " lost \n" must come out trimmed, and a reason of
    // blanks alone counts as none. The upper-case "DUBIOUS OWNERSHIP" shows that the match ignores
    // case. A 502 with workspace_not_found reads like a 404, so the code can decide as well as the
    // status.
    const Case cases[] = {
        {APIError(401, "x", "gone"), "Your session ended.", std::nullopt, false, false, false},
        {APIError(0, "", " lost \n"), "Can't reach Varnu", "lost", true, true, true},
        {APIError(502, "workspace_not_found"), "This workspace isn't there", std::nullopt, false,
         false, false},
        {APIError(404, "other"), "This workspace isn't there", std::nullopt, false, false, false},
        {APIError(503, "agent_not_connected"), "devbox is offline", std::nullopt, true, true, true},
        {APIError(504, "diff_timeout"), "devbox didn't answer within 8", std::nullopt, true, true,
         true},
        {APIError(500, "diff_failed", "fatal: detected DUBIOUS OWNERSHIP"), "git refused",
         "fatal: detected DUBIOUS OWNERSHIP", false, true, false},
        {APIError(500, "diff_failed", "fatal: not a git repository"), "The folder this",
         "fatal: not a git repository", false, false, false},
        {APIError(500, "fs_timeout"), timeoutCopy, std::nullopt, true, true, true},
        {APIError(500, "diff_failed", "it broke"), "The agent on devbox couldn't", "it broke",
         false, true, false},
        {APIError(500, "rate_limited", " \n "),
         "The diff failed and the server sent no reason "
         "(HTTP 500)",
         std::nullopt, false, true, false},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since the checks in this loop share the same source
        // lines.
        SCOPED_TRACE(c.error.code.toStdString() + " " + std::to_string(c.error.status));
        const DiffFailure f = DiffFailure::from(c.error, w, now);
        EXPECT_TRUE(f.headline.startsWith(c.starts)) << f.headline.toStdString();
        EXPECT_EQ(f.detail, c.detail);
        EXPECT_EQ(f.isWaiting, c.waiting);
        EXPECT_EQ(f.canRetry, c.retry);
        EXPECT_EQ(f.keepPolling, c.poll);
    }

    // A missing folder waits while the workspace is still being set up, not after it failed.
    const APIError missing(500, "diff_failed", "worktree_missing: /x");
    w.status = WorkspaceStatus::spawning;
    EXPECT_TRUE(DiffFailure::from(missing, w, now).keepPolling);
    w.status = WorkspaceStatus::failed;
    // The activity is set 60 seconds before the `now` passed in, so the result does not depend on
    // how long the test takes.
    w.lastActivity = now.addSecs(-60);
    const DiffFailure resumable = DiffFailure::from(missing, w, now);
    EXPECT_TRUE(resumable.headline.contains("Resume the session"));
    EXPECT_FALSE(resumable.keepPolling);
}

}  // namespace
}  // namespace varnu
