/*
 * Pins down how a failed request becomes what the user is told. NewWorkspaceFailure::from() takes
 * the error, the stage it happened in and the names of host and agent, and gives a text, a tone
 * and three flags. The table runs its rows through that one call and compares all five results,
 * the text to the letter, so a reworded message needs its row changed too. A second test separates
 * two kinds of equality: same content and same failure.
 */
#include "features/new_workspace/NewWorkspaceFailure.h"

#include <gtest/gtest.h>

#include "wire/APIError.h"

namespace varnu {
namespace {

using FailureTone = Tone;
using Stage = NewWorkspaceStage;

// Host name and agent name, in that order; both end up in texts such as "claude wouldn't start on
// devbox".
const NewWorkspaceFailureContext kContext{"devbox", "claude"};

struct FailureCase {
    const char* name;
    APIError error;
    // The same status can mean different things by stage. registerFolder(true) is a clone,
    // registerFolder(false) a plain registration.
    Stage stage;
    QString text;
    FailureTone tone;
    // Rows are filled by position, so one that sets only canRetry must still write false for this
    // flag first. Rows that stop earlier get false for all three.
    bool leftFailedRow = false;
    bool canRetry = false;
    bool sessionEnded = false;
};

// Argument order is that of the table: status, code, detail, seconds to wait. A detail left out is
// nullopt, which is not the same input as the empty text.
APIError err(qint64 status, QString code, std::optional<QString> detail = std::nullopt,
             std::optional<qint64> retryAfter = std::nullopt) {
    return APIError(status, std::move(code), std::move(detail), retryAfter);
}

const QString kEm = QString::fromUtf8("\u2014");
// Begins with a space because it is joined to a finished sentence or straight to the error's
// detail, as in "exit 127" followed by this text.
const QString kFailedRow = QString::fromUtf8(
    " The workspace is in your list marked failed \u2014 fix that on the machine and resume it, "
    "or remove it.");
const QString kClonePrivate = QStringLiteral(
    " If the repository is private, add an access token above; if the folder isn't empty, pick "
    "another one.");

// Precedence, as the rows show it: status 0 means no answer and wins over the code, even
// decode_failed; 401 wins over decode_failed too; an unreadable 200 has its own text. For the rest
// the status leads, the code splits 403 and 422, and the stage splits 412, 504 and
// register_failed.
TEST(NewWorkspaceFailure, Table) {
    // Details are used in different ways. A 400 detail is the whole text, outer spaces included,
    // but an empty one counts as none. For path_not_allowed the detail is ignored. For fs_failed
    // and register_failed it follows a lead-in, and for spawn_failed it replaces the first
    // sentence and keeps the tail. In a 500 the code comes first: "boom: it broke".
    const std::vector<FailureCase> cases = {
        {"no answer", err(0, "transport", "reset"), Stage::spawn(),
         "Can't reach Varnu " + kEm + " nothing was created. Check your connection and try again.",
         FailureTone::failed, false, true},
        {"no answer beats decode_failed", err(0, "decode_failed"), Stage::spawn(),
         "Can't reach Varnu " + kEm + " nothing was created. Check your connection and try again.",
         FailureTone::failed, false, true},
        {"session ended", err(401, "decode_failed"), Stage::browse(),
         "Your session ended. Sign in again and the workspace is one click away.",
         FailureTone::failed, false, false, true},
        {"unreadable answer", err(200, "decode_failed"), Stage::spawn(),
         "Varnu couldn't read the control plane's answer, so it isn't clear whether this was "
         "created. Refresh the list before trying again.",
         FailureTone::failed},
        {"400 with detail, word for word", err(400, "bad", "  branch has a space "), Stage::spawn(),
         "  branch has a space ", FailureTone::failed},
        {"400 with an empty detail", err(400, "bad", ""), Stage::spawn(),
         "The control plane refused these settings. Check the branch name and the CLI options " +
             kEm + " a stray character in either is the usual cause.",
         FailureTone::failed},
        {"403 outside the browse roots", err(403, "path_not_allowed", "no"), Stage::browse(),
         "That folder is outside everything you're allowed to browse on devbox. Pick one under "
         "your home directory, or ask the host's owner to add a browse root.",
         FailureTone::waiting},
        {"403 other", err(403, "forbidden"), Stage::spawn(),
         "The control plane refused this. It didn't say why, which is unusual " + kEm +
             " try again, and if it keeps happening tell us what you were opening.",
         FailureTone::waiting},
        {"404", err(404, "not_found"), Stage::spawn(),
         "Varnu can't find that any more " + kEm +
             " it may have been removed, or it may belong to another organisation. Refresh and "
             "pick the folder again.",
         FailureTone::failed},
        {"409", err(409, "repo_already_registered"), Stage::registerFolder(false),
         "That folder is already registered as a project, but it isn't in your project list. "
         "Refresh, then start it from Recent projects instead.",
         FailureTone::failed},
        {"412 registering", err(412, "not_approved"), Stage::registerFolder(false),
         "You're not approved on devbox yet, so nothing will start there. Run `varnu-agent join "
         "<token>` on that machine as your own UNIX user, or ask whoever administers it to "
         "approve you under Manage users.",
         FailureTone::waiting},
        {"412 spawning leaves a row", err(412, "not_approved"), Stage::spawn(),
         "You're not approved on devbox yet, so nothing will start there. Run `varnu-agent join "
         "<token>` on that machine as your own UNIX user, or ask whoever administers it to "
         "approve you under Manage users.",
         FailureTone::waiting, true},
        {"422 worktree", err(422, "worktree_requires_git"), Stage::spawn(),
         "Worktree isolation needs a git repository and this folder isn't one. Switch Isolation "
         "to Direct.",
         FailureTone::waiting},
        {"422 fs_failed with detail", err(422, "fs_failed", "disk full"), Stage::createFolder(),
         "devbox refused: disk full", FailureTone::waiting},
        {"422 fs_failed without", err(422, "fs_failed"), Stage::createFolder(),
         "devbox refused that folder operation and didn't say why.", FailureTone::waiting},
        {"422 clone failed with detail", err(422, "register_failed", "auth"),
         Stage::registerFolder(true), "The clone failed: auth." + kClonePrivate,
         FailureTone::failed},
        {"422 clone failed without", err(422, "register_failed"), Stage::registerFolder(true),
         "The clone failed on devbox." + kClonePrivate, FailureTone::failed},
        {"422 register failed while spawning", err(422, "register_failed"), Stage::spawn(),
         "devbox couldn't register that folder.", FailureTone::failed},
        {"422 register failed with detail", err(422, "register_failed", "no such folder"),
         Stage::registerFolder(false), "devbox couldn't register that folder: no such folder",
         FailureTone::failed},
        {"422 spawn failed without detail", err(422, "spawn_failed"), Stage::spawn(),
         "claude wouldn't start on devbox. Check that it's installed and signed in for your user "
         "there." +
             kFailedRow,
         FailureTone::failed, true},
        {"422 spawn failed with detail", err(422, "spawn_failed", "exit 127"), Stage::spawn(),
         "exit 127" + kFailedRow, FailureTone::failed, true},
        {"422 other", err(422, "weird"), Stage::spawn(), "devbox refused this and didn't say why.",
         FailureTone::failed},
        {"423", err(423, "suspended"), Stage::spawn(),
         "This organisation is suspended, so nothing new can start. Write to support@varnu.dev "
         "if you think this is a mistake.",
         FailureTone::waiting},
        {"429 without retry-after", err(429, "rate_limited"), Stage::spawn(),
         "Too many requests. Nothing was created.", FailureTone::waiting, false, true},
        {"429 with retry-after", err(429, "rate_limited", std::nullopt, 30), Stage::spawn(),
         "Too many requests. Wait 30s. Nothing was created.", FailureTone::waiting, false, true},
        {"503", err(503, "agent_not_connected"), Stage::spawn(),
         "devbox isn't connected right now, so nothing can start on it. It'll work again as soon "
         "as its agent reconnects " +
             kEm + " or pick another machine.",
         FailureTone::waiting, false, true},
        {"504 cloning", err(504, "timeout"), Stage::registerFolder(true),
         "devbox didn't answer in time. The clone may still be running " + kEm +
             " give it a minute, then look for the folder under Existing project rather than "
             "cloning again.",
         FailureTone::waiting},
        {"504 registering", err(504, "timeout"), Stage::registerFolder(false),
         "devbox didn't answer in time. It may have registered the folder anyway " + kEm +
             " refresh before trying again.",
         FailureTone::waiting},
        {"504 spawning", err(504, "timeout"), Stage::spawn(),
         "devbox didn't answer in time, so we don't know whether the session started. The "
         "workspace is in your list marked failed " +
             kEm + " open it and press Resume before creating another one.",
         FailureTone::waiting, true},
        {"504 in the picker", err(504, "timeout"), Stage::duplicateFolder(),
         "devbox didn't answer. Its agent is connected but not responding to file requests " + kEm +
             " try again, and if it keeps happening the agent on that machine needs a look.",
         FailureTone::waiting, false, true},
        {"500", err(500, "boom", "it broke"), Stage::spawn(),
         "boom: it broke " + kEm +
             " nothing was created. Try again, or start this workspace from the web app.",
         FailureTone::failed, false, true},
    };
    for (const FailureCase& c : cases) {
        const NewWorkspaceFailure f = NewWorkspaceFailure::from(c.error, c.stage, kContext);
        // A wait goes in as its own sentence: with 30 the 429 text has "Wait 30s." in the middle,
        // without it the two outer sentences meet.
        EXPECT_EQ(f.text, c.text) << c.name;
        // The tone does not follow from the status alone: within 422, worktree_requires_git and
        // fs_failed are waiting, while register_failed and spawn_failed are failed.
        EXPECT_EQ(f.tone, c.tone) << c.name;
        // Set for three outcomes, all while spawning: 412, spawn_failed and 504. The spawn stage
        // alone is not enough: worktree_requires_git and register_failed keep it false.
        EXPECT_EQ(f.leftFailedRow, c.leftFailedRow) << c.name;
        // True for no answer, 429, 503, 500 and a 504 from the picker. After a 504 while cloning,
        // registering or spawning the work may have been done after all, so a blind repeat is not
        // offered.
        EXPECT_EQ(f.canRetry, c.canRetry) << c.name;
        // True for 401 alone, where signing in has to come before another try.
        EXPECT_EQ(f.sessionEnded, c.sessionEnded) << c.name;
    }
}

TEST(NewWorkspaceFailure, EveryFailureIsItsOwnValue) {
    const auto a = NewWorkspaceFailure::from(err(404, "x"), Stage::spawn(), kContext);
    const auto b = NewWorkspaceFailure::from(err(404, "x"), Stage::spawn(), kContext);
    EXPECT_TRUE(a.sameAs(b));
    // Equality looks at which failure it is: the same error met twice gives two unequal values, so
    // a comparison with the previous one notices the repeat.
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace varnu
