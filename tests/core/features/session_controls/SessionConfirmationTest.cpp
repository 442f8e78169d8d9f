/*
 * Pins what a person is told before a session command runs: title, two paragraphs with their
 * weight, folder path, button text and the optional keep-files action. SessionConfirmation::make()
 * builds this from a command, a context and an intent, and the tests compare the result field by
 * field. The first paragraph depends on the command, the second on the workspace mode, and the
 * keep-files intent replaces both for Kill and Delete. Further tests cover the fresh ids of each
 * build and the button titles on their own.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "SessionFixtures.h"
#include "features/session_controls/SessionConfirmation.h"

namespace varnu {
namespace {

using test::sessionContext;
using C = SessionCommand;
using W = SessionConfirmation::Paragraph::Weight;
using I = SessionCommandIntent;

// The texts down to otherMode() are the possible second paragraphs of a standard confirmation, one
// for each way the mode can be read: direct, worktree or not recognised.
const QString kDirect =
    "This workspace runs directly in its folder on devbox.lan, so your files are left exactly "
    "as they are. What goes is the running CLI session.";
// The verb comes in its "-ing" form and starts the second sentence: worktree("Killing") continues
// with "Killing deletes its worktree directory".
QString worktree(const char* verb) {
    return QString("This is a worktree workspace. ") + verb +
           " deletes its worktree directory on devbox.lan, including every uncommitted change "
           "inside it. Nothing is committed, stashed or pushed first, and that directory is the "
           "only copy.";
}
// The raw mode is quoted back unchanged, so "Worktree" appears with its capital letter and the
// reader sees what was actually received.
QString otherMode(const char* mode) {
    return QString("Varnu doesn't recognise this workspace's mode (\"") + mode +
           "\"), so it can't tell you whether files on devbox.lan will be removed. Check on the "
           "host before continuing.";
}
const QString kKeepExplanation =
    "Removes Varnu's record without telling the agent to tidy up. The directory on devbox.lan "
    "stays exactly as it is — orphaned, but intact.";

// An empty result means there is nothing to ask, whichever intent is passed. Callers have to check
// for it before they dereference what make() returns.
TEST(SessionConfirmation, ResumeIsNeverConfirmed) {
    for (I intent : {I::standard, I::keepFiles})
        EXPECT_EQ(SessionConfirmation::make(C::resume, sessionContext(), intent), std::nullopt);
}

// The standard confirmation of every confirmed command in every mode.
TEST(SessionConfirmation, StandardByCommandAndMode) {
    // The keepFiles column says whether a second, file-preserving action is offered next to the
    // main one. That takes two things: a command that removes the record (Kill or Delete), and a
    // mode that is not "direct", because a direct workspace keeps its files anyway.
    struct Row {
        C command;
        const char* mode;
        const char* title;
        QString first;
        QString second;
        W weight;
        const char* confirm;
        bool keepFiles;
    };
    const QString restart =
        "Restart creates a NEW workspace. This one's id, its scrollback and its history are "
        "replaced, and anything still pointing at the old id stops resolving.";
    const QString stop =
        "Stopping is graceful: the agent is asked to shut the session down, and the row flips to "
        "discarded on a later refresh rather than immediately.";
    const QString kill =
        "Kill does not wait for the agent to agree, and it works on a live session. Reach for it "
        "when a session is wedged and Stop has not helped.";
    const QString del =
        "This removes Varnu's record of the session — its scrollback and its history go with it.";
    // Modes match exactly: "Worktree" with a capital is treated as unrecognised, gets weight
    // unknown and the short button title, but still offers to keep files. Only an exact "worktree"
    // gets weight dataLoss and a button that spells out the deletion.
    const Row rows[] = {
        {C::restart, "direct", "Restart “api”?", restart, kDirect, W::plain, "Restart", false},
        {C::restart, "worktree", "Restart “api”?", restart, worktree("Restarting"), W::dataLoss,
         "Restart and delete the worktree", false},
        {C::restart, "unknown", "Restart “api”?", restart, otherMode("unknown"), W::unknown,
         "Restart", false},
        {C::terminate, "direct", "Stop “api”?", stop, kDirect, W::plain, "Stop", false},
        {C::terminate, "worktree", "Stop “api”?", stop, worktree("Stopping"), W::dataLoss,
         "Stop and delete the worktree", false},
        {C::terminate, "", "Stop “api”?", stop, otherMode(""), W::unknown, "Stop", false},
        {C::kill, "direct", "Kill “api”?", kill, kDirect, W::plain, "Kill", false},
        {C::kill, "worktree", "Kill “api”?", kill, worktree("Killing"), W::dataLoss,
         "Kill and delete the worktree", true},
        {C::kill, "Worktree", "Kill “api”?", kill, otherMode("Worktree"), W::unknown, "Kill", true},
        {C::del, "direct", "Delete “api”?", del, kDirect, W::plain, "Delete", false},
        {C::del, "worktree", "Delete “api”?", del, worktree("Deleting"), W::dataLoss,
         "Delete workspace and files", true},
        {C::del, "sandbox", "Delete “api”?", del, otherMode("sandbox"), W::unknown, "Delete", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(rawValue(r.command).toStdString() + " " + r.mode);
        // The status is failed even for the Stop rows, where availability would refuse the
        // command. make() does not check availability, so that has to be done before it is called.
        const SessionContext context = sessionContext(WorkspaceStatus::failed, r.mode);
        // The keep-files intent changes nothing for restart and stop.
        const bool honoursKeep = r.command == C::kill || r.command == C::del;
        // Restart and Stop rows run with both intents and must give the same result. For Kill and
        // Delete the keep-files intent is skipped here, as it builds a different confirmation.
        for (I intent : {I::standard, I::keepFiles}) {
            if (intent == I::keepFiles && honoursKeep)
                continue;
            const auto c = SessionConfirmation::make(r.command, context, intent);
            // The lines below dereference the result and index its paragraphs, so presence and
            // size are asserted and end the test at once if wrong.
            ASSERT_TRUE(c);
            EXPECT_EQ(c->command, r.command);
            EXPECT_EQ(c->context, context);
            EXPECT_EQ(c->title, QString::fromUtf8(r.title));
            ASSERT_EQ(c->paragraphs.size(), 2u);
            EXPECT_EQ(c->paragraphs[0].text, r.first);
            // Only the second paragraph can carry a warning weight; the first stays plain even for
            // Kill.
            EXPECT_EQ(c->paragraphs[0].weight, W::plain);
            EXPECT_EQ(c->paragraphs[1].text, r.second);
            EXPECT_EQ(c->paragraphs[1].weight, r.weight);
            EXPECT_EQ(c->path, "/home/dev/api");
            EXPECT_EQ(c->confirmTitle, r.confirm);
            // In a standard confirmation the main button never keeps files. Keeping them is
            // possible only through the separate keepFiles action.
            EXPECT_FALSE(c->primaryKeepsFiles);
            if (r.keepFiles) {
                ASSERT_TRUE(c->keepFiles);
                EXPECT_EQ(c->keepFiles->title, "Remove from list, keep files");
                EXPECT_EQ(c->keepFiles->explanation, kKeepExplanation);
            } else {
                EXPECT_EQ(c->keepFiles, std::nullopt);
            }
        }
    }
}

// With this intent the main action itself leaves the files alone, so the warning about data loss
// disappears and the title speaks of removing from Varnu rather than of killing or deleting.
TEST(SessionConfirmation, KeepFilesIntentForKillAndDelete) {
    // Same opening as the standard Delete text, plus the sentence that it cannot be undone. It is
    // used for Kill as well.
    const QString first =
        "This removes Varnu's record of the session — its scrollback and its history go with "
        "it. It cannot be undone from here.";
    const QString folderStays =
        "Nothing on devbox.lan is deleted. The folder below stays exactly as it is, with every "
        "uncommitted change still in it — Varnu simply stops tracking it, so it is yours to keep "
        "or clear up by hand.";
    const QString unknownMode =
        "Nothing on devbox.lan is deleted. Varnu doesn't recognise this workspace's mode "
        "(\"unknown\"), but that only affects what a full delete would have removed — this one "
        "asks the agent to do nothing at all.";
    struct Row {
        C command;
        const char* mode;
        QString second;
    };
    // Kill on a direct workspace is included because its standard confirmation offers no
    // keep-files action, yet asking for the intent explicitly still builds this variant.
    for (const Row& r : {Row{C::del, "worktree", folderStays}, Row{C::kill, "direct", folderStays},
                         Row{C::kill, "unknown", unknownMode}}) {
        SCOPED_TRACE(r.mode);
        const auto c = SessionConfirmation::make(
            r.command, sessionContext(WorkspaceStatus::running, r.mode), I::keepFiles);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->command, r.command);
        EXPECT_EQ(c->title, QString::fromUtf8("Remove “api” from Varnu?"));
        ASSERT_EQ(c->paragraphs.size(), 2u);
        EXPECT_EQ(c->paragraphs[0].text, first);
        EXPECT_EQ(c->paragraphs[1].text, r.second);
        EXPECT_EQ(c->paragraphs[0].weight, W::plain);
        // Plain even for the unrecognised mode, which has weight unknown in the standard
        // confirmation: no files are touched, so the doubt does not matter.
        EXPECT_EQ(c->paragraphs[1].weight, W::plain);
        EXPECT_EQ(c->confirmTitle, "Remove from list, keep files");
        // The main button already keeps the files, so no second action is offered beside it.
        // Whoever confirms has to pass this flag on, or the command would run as a full delete.
        EXPECT_TRUE(c->primaryKeepsFiles);
        EXPECT_EQ(c->keepFiles, std::nullopt);
        EXPECT_EQ(c->path, "/home/dev/api");
    }
}

// Ids belong to one build, not to its content: asking twice with the same arguments gives two
// distinct confirmations.
TEST(SessionConfirmation, EveryBuildHasFreshIds) {
    const SessionContext context = sessionContext(WorkspaceStatus::failed, "worktree");
    const auto a = SessionConfirmation::make(C::del, context, I::standard);
    const auto b = SessionConfirmation::make(C::del, context, I::standard);
    const auto k = SessionConfirmation::make(C::del, context, I::keepFiles);
    QSet<QUuid> ids;
    for (const auto& c : {*a, *b, *k}) {
        ids << c.id;
        for (const auto& p : c.paragraphs)
            ids << p.id;
    }
    // Three builds with one id of their own and two paragraph ids each give 3 * (1 + 2) = 9. The
    // set drops duplicates, so any shared id would make it smaller.
    EXPECT_EQ(ids.size(), 9);
    EXPECT_FALSE(ids.contains(QUuid()));
    // The inputs are identical, so it is the ids that keep the two apart. Comparing a confirmation
    // therefore tells whether it is the same build.
    EXPECT_NE(*a, *b);
}

// Resume ignores the mode and has a title here even though it is never confirmed, so the function
// gives an answer for that command too.
TEST(SessionConfirmation, ConfirmTitleTable) {
    EXPECT_EQ(confirmTitle(C::resume, WorkspaceMode::worktree), "Resume");
    EXPECT_EQ(confirmTitle(C::resume, WorkspaceMode::direct), "Resume");
    EXPECT_EQ(confirmTitle(C::del, WorkspaceMode::unknown), "Delete");
    EXPECT_EQ(confirmTitle(C::terminate, WorkspaceMode::worktree), "Stop and delete the worktree");
}

}  // namespace
}  // namespace varnu
