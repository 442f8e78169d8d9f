/*
 * Checks the menu of actions for a workspace: which rows it has, how they are worded, when they
 * are disabled and what a click does. workspaceActionRows turns a target, the extras and the
 * current time into a list of rows, and performWorkspaceAction later carries out one of them
 * against a target. A row is a snapshot, so the tests draw the list again after the model, the
 * subscriptions or the clock has moved on. The fake calls and the session model share one manual
 * clock, and a command gets its answer only when a test advances it.
 */
#include <gtest/gtest.h>

#include "SessionFixtures.h"
#include "features/session_controls/WorkspaceActionsModel.h"
#include "support/FakeNotificationSubscriptions.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::sessionContext;
using C = SessionCommand;
using RowKind = WorkspaceActionRow::Kind;
using O = SessionCommandOrigin;
using S = WorkspaceStatus;

// GoogleTest builds a new fixture for each test, so a running command or an open confirmation
// can't leak from one test into the next.
class WorkspaceActionsModelTest : public ::testing::Test {
protected:
    // Leaves notifications and onRename unset, which is why Rename and Notify me start out
    // disabled; a test that needs them enabled fills them in. The target only points at the
    // fixture's model, so copies of it share the same running command.
    SessionCommandTarget target(S status = S::running) {
        SessionCommandTarget t;
        t.context = sessionContext(status);
        t.controls = &model;
        t.origin = O::pane;
        return t;
    }
    std::vector<WorkspaceActionRow> rows(const SessionCommandTarget& t,
                                         WorkspaceActionsExtras extras = {}) {
        return workspaceActionRows(t, extras, clock.now());
    }
    // The reference points into the list passed in. When that list is a temporary, use the row
    // within the same expression or copy it. Rows that aren't commands are found with the default
    // nullopt.
    static const WorkspaceActionRow& row(const std::vector<WorkspaceActionRow>& all, RowKind kind,
                                         std::optional<C> command = std::nullopt) {
        for (const WorkspaceActionRow& r : all)
            if (r.kind == kind && r.command == command)
                return r;
        // There is no row to refer to, so the exception ends the test here and GoogleTest reports
        // it as a failure.
        throw std::runtime_error("no such row");
    }
    // Dividers carry no label, so they are written as a dash; that way a comparison of outlines
    // also checks the grouping.
    static QStringList outline(const std::vector<WorkspaceActionRow>& all) {
        QStringList out;
        for (const WorkspaceActionRow& r : all)
            out << (r.kind == RowKind::divider ? QStringLiteral("—") : r.label);
        return out;
    }

    // Members are built in the order they are declared: the clock has to come before the calls and
    // the model that take it, and the calls before the model.
    test::ManualClock clock{test::kSessionNow};
    std::shared_ptr<test::FakeSessionCommandCalls> calls =
        std::make_shared<test::FakeSessionCommandCalls>(clock);
    SessionControlsModel model{calls, clock};
};

// The fullest menu: a running workspace with all three extras on, giving nine actions and five
// dividers. Resume and Delete are disabled because the session is still live, and each gives the
// reason as its hint. Rename and Notify me are disabled for want of a callback and of
// subscriptions, yet keep their usual hints.
TEST_F(WorkspaceActionsModelTest, EveryRowOfALiveWorkspaceOnItsPage) {
    struct Expected {
        RowKind kind;
        QString glyph, label, hint;
        bool danger, disabled;
    };
    // Qt compares a null string equal to an empty one, so a divider passes with either.
    const QString none;
    const std::vector<Expected> expected = {
        {RowKind::rename, "pencil", "Rename", "Yours to name — nothing on the host changes", false,
         true},
        {RowKind::notifications, "bell", "Notify me", "Notification when it needs you", false,
         true},
        {RowKind::divider, none, none, none, false, false},
        {RowKind::refreshViewport, "arrow.up.left.and.arrow.down.right", "Refresh viewport",
         "Re-fit + clear screen", false, false},
        {RowKind::divider, none, none, none, false, false},
        {RowKind::command, "play", "Resume",
         "Resume only works on a session that has ended — this one is running.", false, true},
        {RowKind::divider, none, none, none, false, false},
        {RowKind::command, "arrow.clockwise.circle", "Restart", "Same config, fresh session", true,
         false},
        {RowKind::command, "stop", "Stop", "Ends the session; files stay where they are", true,
         false},
        {RowKind::divider, none, none, none, false, false},
        {RowKind::command, "xmark.circle", "Kill", "Force remove no matter what", true, false},
        {RowKind::command, "trash", "Delete",
         "This session is still live, so a plain delete is refused. Use Kill to stop it and "
         "remove it in one step.",
         true, true},
        {RowKind::divider, none, none, none, false, false},
        {RowKind::reportProblem, "exclamationmark.bubble", "Report a problem",
         "Tell us what went wrong with this workspace", false, false},
    };
    const std::vector<WorkspaceActionRow> all = rows(target(), {true, true, true});
    // Must stop the test on a mismatch, since the loop indexes both lists by the same number.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].kind, expected[i].kind);
        EXPECT_EQ(all[i].glyph, expected[i].glyph);
        EXPECT_EQ(all[i].label, expected[i].label);
        EXPECT_EQ(all[i].hint, expected[i].hint);
        EXPECT_EQ(all[i].danger, expected[i].danger);
        EXPECT_EQ(all[i].disabled, expected[i].disabled);
        // Holds for dividers and disabled rows too: the flag follows from the kind alone. The
        // notification row is the exception, so its switch can be seen changing in the open menu.
        EXPECT_EQ(all[i].dismisses, all[i].kind != RowKind::notifications);
    }
}

TEST_F(WorkspaceActionsModelTest, TheExtraRowsNeedTheirCallbackAndRefreshAlsoALivePage) {
    // The menu with no extras at all. Each case below starts from a copy of it and adds only what
    // its flags call for.
    const QStringList sidebar = {"Rename",  "Notify me", "—", "Resume", "—",
                                 "Restart", "Stop",      "—", "Kill",   "Delete"};
    struct Case {
        WorkspaceActionsExtras extras;
        bool refresh, report;
    };
    const std::vector<Case> cases = {
        {{false, false, false}, false, false},
        {{true, false, false}, false, false},  // live, but no refresh callback
        {{false, true, false}, false, false},  // a refresh callback on a page that isn't live
        {{true, true, false}, true, false},
        {{false, false, true}, false, true},
        {{true, true, true}, true, true},
    };
    for (const Case& c : cases) {
        QStringList wanted = sidebar;
        if (c.refresh) {
            // Both go in at index 2, so the second pushes the first along. "Notify me, —, Resume"
            // becomes "Notify me, Refresh viewport, —, Resume" and then "Notify me, —, Refresh
            // viewport, —, Resume".
            wanted.insert(2, QStringLiteral("Refresh viewport"));
            wanted.insert(2, QStringLiteral("—"));
        }
        if (c.report)
            wanted << "—"
                   << "Report a problem";
        // The three flags are printed on a failure, so 110 means live, with a refresh callback and
        // no report callback.
        EXPECT_EQ(outline(rows(target(), c.extras)), wanted)
            << c.extras.isLive << c.extras.canRefreshViewport << c.extras.canReportProblem;
    }
}

// The label, hint and danger mark follow the workspace's status: once it has ended there is no
// process left to force, so the row reads as tidying up. The glyph and the command stay the same
// in both forms.
TEST_F(WorkspaceActionsModelTest, KillOnAnEndedWorkspaceRemovesItFromTheList) {
    struct Case {
        S status;
        QString label, hint;
        bool danger;
    };
    const QString removeHint = "The folder on the host stays exactly as it is";
    const QString killHint = "Force remove no matter what";
    const std::vector<Case> cases = {
        {S::completed, "Remove from list", removeHint, false},
        {S::failed, "Remove from list", removeHint, false},
        {S::discarded, "Remove from list", removeHint, false},
        {S::running, "Kill", killHint, true},
        {S::idle, "Kill", killHint, true},
        {S::awaitingInput, "Kill", killHint, true},
        {S::spawning, "Kill", killHint, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.status));
        // The page's own idea of liveness does not change the label.
        for (bool live : {false, true}) {
            // Copied rather than bound to a reference, because the list it comes from is gone at
            // the end of this statement.
            const WorkspaceActionRow kill =
                row(rows(target(c.status), {live, true, false}), RowKind::command, C::kill);
            EXPECT_EQ(kill.label, c.label);
            EXPECT_EQ(kill.hint, c.hint);
            EXPECT_EQ(kill.danger, c.danger);
            EXPECT_EQ(kill.glyph, "xmark.circle");
        }
        // The label function is checked with isTerminal as well, so the drawn row and a direct
        // caller can't drift apart.
        EXPECT_EQ(workspaceActionLabel(C::kill, isTerminal(c.status)), c.label);
    }
    // Delete keeps its own name on an ended workspace, where it stands next to "Remove from list".
    EXPECT_EQ(workspaceActionLabel(C::del, true), "Delete");
    EXPECT_EQ(workspaceActionLabel(C::terminate, false), "Stop");
}

// A failed workspace is used because its Delete row is otherwise available, so the disabling seen
// here comes from the running command. Subscriptions and a rename callback are set for the same
// reason: nothing else may disable the other rows.
TEST_F(WorkspaceActionsModelTest, ARunningCommandDisablesOnlyTheCommandsAndKeepsTheirHints) {
    test::FakeNotificationSubscriptions subs;
    SessionCommandTarget t = target(S::failed);
    t.notifications = &subs;
    t.onRename = [] {};
    SessionContext other = sessionContext(S::failed);
    // The command runs for a different workspace than the one whose menu is drawn. One model
    // serves both, so its running command holds back the commands of w1 too.
    other.workspace.id = "other";
    model.request(C::resume, other, false, O::sidebar);
    ASSERT_TRUE(model.phase().isRunning());

    for (const WorkspaceActionRow& r : rows(t, {true, true, true})) {
        SCOPED_TRACE(r.label.toStdString());
        EXPECT_EQ(r.disabled, r.kind == RowKind::command);
    }
    EXPECT_EQ(row(rows(t), RowKind::command, C::del).hint,
              "Remove a finished workspace from Varnu");
    // An unavailable command keeps its reason while waiting.
    EXPECT_EQ(row(rows(t), RowKind::command, C::terminate).hint,
              "This session has already ended. Delete it to clear the row.");
    // Once the resume is over, rows drawn anew are available again without any change to the
    // target.
    clock.advance(2s);
    EXPECT_FALSE(row(rows(t), RowKind::command, C::del).disabled);

    // Without a model there is nothing to send the command through, so the Delete row that was
    // just enabled is disabled again.
    SessionCommandTarget noControls = t;
    noControls.controls = nullptr;
    EXPECT_TRUE(row(rows(noControls), RowKind::command, C::del).disabled);
}

// Follows one switch through a request, a refusal and a click on an outdated row. The dismiss
// counter runs through the whole test and must stay at zero.
TEST_F(WorkspaceActionsModelTest, NotificationSwitchFollowsTheSubscriptionsAndStaysOpen) {
    test::FakeNotificationSubscriptions subs;
    SessionCommandTarget t = target();
    t.notifications = &subs;
    int dismissed = 0;
    const auto dismiss = [&] { ++dismissed; };

    WorkspaceActionRow off = workspaceNotifyRow(t);
    EXPECT_EQ(off.label, "Notify me");
    EXPECT_EQ(off.glyph, "bell");
    EXPECT_FALSE(off.disabled);

    performWorkspaceAction(off, t, dismiss, {}, {});
    EXPECT_EQ(subs.asked, QStringList{"w1 on"});
    // While the answer is out, the row already shows the state asked for, and it is disabled so a
    // second click can't send another request.
    WorkspaceActionRow changing = workspaceNotifyRow(t);
    EXPECT_EQ(changing.label, "Mute notifications");
    EXPECT_EQ(changing.glyph, "bell.slash");
    EXPECT_TRUE(changing.disabled);
    EXPECT_EQ(changing.hint, "Notification when it needs you");

    // The change didn't go through, so the label falls back to "Notify me" and the row can be
    // clicked again.
    subs.finish("w1", false);
    EXPECT_EQ(workspaceNotifyRow(t).label, "Notify me");
    EXPECT_FALSE(workspaceNotifyRow(t).disabled);

    // The click asks for the opposite of the state at the click, not of the drawn one.
    subs.subscribed.insert("w1");
    // The old row still reads "Notify me", but w1 is subscribed by now, so the request that goes
    // out is "w1 off".
    performWorkspaceAction(off, t, dismiss, {}, {});
    EXPECT_EQ(subs.asked, QStringList({"w1 on", "w1 off"}));
    EXPECT_EQ(dismissed, 0);

    // With no subscriptions object the row stays in the menu, drawn as off and disabled, and a
    // click on it must not reach for the missing object.
    SessionCommandTarget without = target();
    const WorkspaceActionRow missing = workspaceNotifyRow(without);
    EXPECT_EQ(missing.label, "Notify me");
    EXPECT_EQ(missing.glyph, "bell");
    EXPECT_TRUE(missing.disabled);
    performWorkspaceAction(missing, without, dismiss, {}, {});
    EXPECT_EQ(dismissed, 0);
}

// Each callback writes its name into one shared list, so the order between closing the menu and
// doing the work can be checked, not just that both happened.
TEST_F(WorkspaceActionsModelTest, AClickDismissesFirstThenDoesTheRowsWork) {
    QStringList events;
    SessionCommandTarget t = target(S::failed);
    t.origin = O::sidebar;
    t.isDark = true;
    t.onRename = [&] { events << "rename"; };
    // The signal also fires when a command leaves the running phase; the check keeps those changes
    // out of the list.
    QObject::connect(&model, &SessionControlsModel::phaseChanged, &model, [&] {
        if (model.phase().isRunning())
            events << "request " + rawValue(model.phase().command);
    });
    const auto dismiss = [&] { events << "dismiss"; };
    const auto refresh = [&] { events << "refresh"; };
    const auto report = [&] { events << "report"; };

    // Drawn once while the model is idle. Resume is clicked last because it starts a command.
    const std::vector<WorkspaceActionRow> all = rows(t, {true, true, true});
    performWorkspaceAction(row(all, RowKind::rename), t, dismiss, refresh, report);
    performWorkspaceAction(row(all, RowKind::refreshViewport), t, dismiss, refresh, report);
    performWorkspaceAction(row(all, RowKind::reportProblem), t, dismiss, refresh, report);
    performWorkspaceAction(row(all, RowKind::command, C::resume), t, dismiss, refresh, report);
    EXPECT_EQ(events, QStringList({"dismiss", "rename", "dismiss", "refresh", "dismiss", "report",
                                   "dismiss", "request resume"}));
    // The origin travels from the target into the model's phase, so it is sidebar here and not the
    // fixture's pane.
    EXPECT_EQ(model.phase().origin, O::sidebar);
    clock.advance(2s);
    // The word "dark" comes from isDark on the target, which shows that the click passes the
    // appearance on with the command.
    EXPECT_EQ(calls->sent, QStringList{"resume w1 dark"});

    // A disabled row does nothing at all.
    events.clear();
    // Stop is disabled because a failed session has already ended. Not even the dismissal may
    // happen, so the menu stays open.
    performWorkspaceAction(row(all, RowKind::command, C::terminate), t, dismiss, refresh, report);
    t.onRename = nullptr;
    // Drawn anew, since the earlier Rename row was made while the callback was still set and would
    // count as enabled.
    performWorkspaceAction(row(rows(t), RowKind::rename), t, dismiss, refresh, report);
    EXPECT_TRUE(events.isEmpty());
}

// Only the wording changes on an ended workspace; the row still carries the kill command and goes
// through the same confirmation.
TEST_F(WorkspaceActionsModelTest, RemoveFromListIssuesTheKillCommand) {
    SessionCommandTarget t = target(S::completed);
    const WorkspaceActionRow remove = row(rows(t), RowKind::command, C::kill);
    ASSERT_EQ(remove.label, "Remove from list");
    ASSERT_FALSE(remove.disabled);
    // All three callbacks are empty, so the action has to manage without a dismiss to call.
    performWorkspaceAction(remove, t, {}, {}, {});
    // Kill asks for a confirmation first; what matters is that it is the kill command.
    ASSERT_TRUE(model.confirmation().has_value());
    // Reading through an empty optional is undefined, which is why the check before this one has
    // to end the test.
    EXPECT_EQ(model.confirmation()->command, C::kill);
}

}  // namespace
}  // namespace varnu
