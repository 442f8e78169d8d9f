/*
 * Checks the menu of session commands from end to end: which items a workspace offers, what a
 * click on one does, and how the result is shown. A target bundles the workspace context, the
 * controls model and the surface the menu belongs to. Items are built from the target, performing
 * one goes back to the model through that same target, and the status text is then read from the
 * model. A fake set of calls with a manual clock replaces the service, so a command runs until the
 * test advances time.
 */
#include <gtest/gtest.h>

#include <set>

#include "SessionFixtures.h"
#include "features/session_controls/SessionCommandItemsModel.h"
#include "features/session_controls/SessionStatusPresentation.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::sessionContext;
using C = SessionCommand;
using K = SessionCommandItem::Kind;
using O = SessionCommandOrigin;
using S = WorkspaceStatus;
using StatusPresentation = SessionStatusPresentation;

// Stands in for the notification settings. `set` records the request and leaves `subscribed`
// alone, so the state stays as the test arranged it and the recorded text shows which way the
// switch was asked to go.
class Subscriptions final : public NotificationSubscriptions {
public:
    std::set<QString> subscribed;
    std::set<QString> changing;
    QStringList asked;

    bool isSubscribed(const QString& id) const override { return subscribed.contains(id); }
    bool isChanging(const QString& id) const override { return changing.contains(id); }
    void set(const QString& id, bool on) override {
        asked << id + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
};

class SessionCommandItemsTest : public ::testing::Test {
protected:
    // The target points at the fixture's model without owning it, so it must not outlive the test.
    // It has no rename action and no notification settings, and tests add those when they need
    // them.
    SessionCommandTarget target(S status = S::running, O origin = O::sidebar) {
        SessionCommandTarget t;
        t.context = sessionContext(status);
        t.controls = &model;
        t.origin = origin;
        return t;
    }
    std::vector<SessionCommandItem> items(const SessionCommandTarget& t, bool shortcuts = false) {
        return sessionCommandItems(t, shortcuts, clock.now());
    }
    // Returns a reference into `all`. A caller that passes a temporary list must copy the item or
    // finish with it in the same expression. The command is compared too, so leaving it out finds
    // an item that carries none, such as rename.
    const SessionCommandItem& item(const std::vector<SessionCommandItem>& all, K kind,
                                   std::optional<C> command = std::nullopt) {
        for (const SessionCommandItem& i : all)
            if (i.kind == kind && i.command == command)
                return i;
        // Ends the test with a clear message, as there is no item to return a reference to.
        throw std::runtime_error("no such item");
    }
    // Starts a resume of a failed workspace `id` from `origin`; it runs until the clock
    // passes the fake's latency.
    void startResume(const QString& id, O origin) {
        SessionContext failed = sessionContext(S::failed);
        failed.workspace.id = id;
        model.request(C::resume, failed, false, origin);
        // A fatal assertion in a helper returns from the helper alone, so the calling test carries
        // on after a failure here.
        ASSERT_TRUE(model.phase().isRunning());
    }

    // The order of these members matters. The calls and the model both take the clock in their
    // initialisers, so it has to be built first, and being destroyed last it outlives them.
    test::ManualClock clock{test::kSessionNow};
    std::shared_ptr<test::FakeSessionCommandCalls> calls =
        std::make_shared<test::FakeSessionCommandCalls>(clock);
    SessionControlsModel model{calls, clock};
};

TEST_F(SessionCommandItemsTest, ListsEveryItemInOrderForALiveRowWithoutExtras) {
    struct Row {
        K kind;
        QString label;
        QString symbol;
        bool enabled;
        QString help;
    };
    const QString none;
    // The full menu for a running workspace. Rename and notifications are off because the target
    // has neither a rename action nor settings, and their help says so. Resume and Delete are off
    // because the session is live, and they stay in the list with a reason instead of vanishing.
    // The separators are part of the order and carry no text.
    const std::vector<Row> expected = {
        {K::rename, "Rename…", "pencil", false,
         "Open this workspace to rename it — renaming happens on the row itself."},
        {K::notifications, "Notify me", "bell", false,
         "Varnu hasn't loaded your notification settings yet."},
        {K::separator, none, none, false, none},
        {K::command, "Resume", "play", false,
         "Resume only works on a session that has ended — this one is running."},
        {K::separator, none, none, false, none},
        {K::command, "Restart", "arrow.clockwise.circle", true,
         "Start over. This creates a NEW workspace with a new id, and on a worktree workspace "
         "it deletes the worktree directory first."},
        {K::command, "Stop", "stop", true,
         "Ask the agent to shut this session down. On a worktree workspace the worktree "
         "directory goes with it."},
        {K::separator, none, none, false, none},
        {K::command, "Kill", "xmark.circle", true,
         "Remove the workspace without waiting for the agent to agree. Use this when a session "
         "is wedged."},
        {K::command, "Delete", "trash", false,
         "This session is still live, so a plain delete is refused. Use Kill to stop it and "
         "remove it in one step."},
    };
    const std::vector<SessionCommandItem> all = items(target());
    // The loop below indexes both lists by the same `i`, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(all.size(), expected.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].kind, expected[i].kind);
        EXPECT_EQ(all[i].label, expected[i].label);
        EXPECT_EQ(all[i].symbol, expected[i].symbol);
        EXPECT_EQ(all[i].enabled, expected[i].enabled);
        EXPECT_EQ(all[i].help, expected[i].help);
        EXPECT_TRUE(all[i].shortcut.isEmpty()) << "a row's menu shows no shortcut";
    }
}

TEST_F(SessionCommandItemsTest, AnEndedWorkspaceOffersResumeAndDeleteAndKeepsTheLabels) {
    const std::vector<SessionCommandItem> all = items(target(S::failed));
    EXPECT_TRUE(item(all, K::command, C::resume).enabled);
    EXPECT_EQ(item(all, K::command, C::resume).help,
              "Start the CLI again in the same folder, under the same workspace id, with its "
              "saved arguments. Nothing is deleted. The failure explanation is cleared.");
    EXPECT_TRUE(item(all, K::command, C::del).enabled);
    EXPECT_EQ(item(all, K::command, C::del).help, "Remove a finished workspace from Varnu.");
    // Stop makes no sense once the session has ended, and its help sends the user to Delete. Kill
    // stays enabled in both states, so a row can be removed whatever its session is doing.
    EXPECT_FALSE(item(all, K::command, C::terminate).enabled);
    EXPECT_EQ(item(all, K::command, C::terminate).help,
              "This session has already ended. Delete it to clear the row.");
    EXPECT_EQ(item(all, K::command, C::kill).label, "Kill");
    EXPECT_TRUE(item(all, K::command, C::kill).enabled);
}

TEST_F(SessionCommandItemsTest, ShortcutsShowOnlyWhenAskedAndResumeHasNone) {
    // The second argument turns the shortcuts on. The default used by the other tests leaves them
    // out.
    const std::vector<SessionCommandItem> all = items(target(), true);
    const std::vector<std::pair<C, QString>> expected = {{C::resume, ""},
                                                         {C::restart, "Ctrl+Shift+R"},
                                                         {C::terminate, "Ctrl+Shift+X"},
                                                         {C::kill, "Ctrl+Alt+Shift+Backspace"},
                                                         {C::del, "Ctrl+Shift+Backspace"}};
    // The keys are compared in portable text, so the expected strings don't change with the
    // platform or language. Resume expects an empty string, which is how a missing shortcut
    // prints.
    for (const auto& [command, keys] : expected)
        EXPECT_EQ(item(all, K::command, command).shortcut.toString(QKeySequence::PortableText),
                  keys)
            << rawValue(command).toStdString();
    EXPECT_TRUE(item(all, K::rename).shortcut.isEmpty());
}

TEST_F(SessionCommandItemsTest, ACommandRunningAnywhereDisablesEveryCommandButNotTheRest) {
    Subscriptions subs;
    SessionCommandTarget t = target(S::failed);
    t.notifications = &subs;
    t.onRename = [] {};
    // The running command belongs to another workspace and another surface than the target's, so
    // what blocks the items below is the shared model and not this row.
    startResume("other", O::pane);
    for (const SessionCommandItem& i : items(t)) {
        if (i.kind == K::command) {
            EXPECT_FALSE(i.enabled) << i.label.toStdString();
        } else if (i.kind != K::separator) {
            EXPECT_TRUE(i.enabled) << i.label.toStdString();
        }
    }
    // The help stays the command's own text: it is not unavailable, only waiting its turn.
    EXPECT_EQ(item(items(t), K::command, C::del).help, "Remove a finished workspace from Varnu.");
    // Two seconds is longer than the fake's latency, so the resume finishes inside `advance` and
    // the commands are available again at once.
    clock.advance(2s);
    EXPECT_TRUE(item(items(t), K::command, C::del).enabled);
}

TEST_F(SessionCommandItemsTest, NotificationSwitchFollowsTheSubscriptions) {
    Subscriptions subs;
    SessionCommandTarget t = target();
    t.notifications = &subs;

    // Copied out of the temporary list, because this item is used again further down, after the
    // state behind it has changed.
    SessionCommandItem off = item(items(t), K::notifications);
    EXPECT_EQ(off.label, "Notify me");
    EXPECT_EQ(off.symbol, "bell");
    EXPECT_TRUE(off.enabled);
    EXPECT_EQ(off.help,
              "Get a notification when this workspace finishes its turn, asks permission, or "
              "fails. This is the same setting your browser uses.");

    // Both sets hold the workspace: it is subscribed and a change is still on its way. The label
    // already offers muting, but the switch is disabled until the change settles.
    subs.subscribed.insert("w1");
    subs.changing.insert("w1");
    SessionCommandItem changing = item(items(t), K::notifications);
    EXPECT_EQ(changing.label, "Mute notifications");
    EXPECT_EQ(changing.symbol, "bell.slash");
    EXPECT_FALSE(changing.enabled);
    EXPECT_EQ(changing.help,
              "Stop being told when this workspace needs you. It still shows in the sidebar and "
              "in Varnu's waiting count.");

    // The click asks for the opposite of the state at the click, not of the drawn one.
    subs.changing.clear();
    // `off` was drawn as "Notify me", but the workspace is subscribed by now, so the click asks
    // for "w1 off". After the set is cleared, the same stale item asks for "w1 on".
    performSessionCommandItem(off, t);
    subs.subscribed.clear();
    performSessionCommandItem(off, t);
    EXPECT_EQ(subs.asked, QStringList({"w1 off", "w1 on"}));
}

TEST_F(SessionCommandItemsTest, PerformingRenamesOrRequestsFromTheTargetsSurface) {
    int renames = 0;
    SessionCommandTarget t = target(S::failed, O::sidebar);
    t.onRename = [&] { ++renames; };
    const std::vector<SessionCommandItem> all = items(t);
    // Supplying a rename action is what enables the item. The help changes from where to rename to
    // what a rename affects.
    EXPECT_TRUE(item(all, K::rename).enabled);
    EXPECT_EQ(item(all, K::rename).help,
              "Rename this workspace. Only the label changes: the folder on the agent, the "
              "branch and the session are untouched.");
    performSessionCommandItem(item(all, K::rename), t);
    EXPECT_EQ(renames, 1);

    performSessionCommandItem(item(all, K::command, C::resume), t);
    // The phase carries the target's origin, which later decides the surface that shows the
    // progress. Resume starts at once, without a confirmation.
    EXPECT_EQ(model.phase(), SessionControlsModel::Phase::running(C::resume, "w1", O::sidebar));
    // The first command has to finish before the next item is performed, since one running command
    // blocks the others.
    clock.advance(2s);
    EXPECT_EQ(calls->sent, QStringList({"resume w1 light"}));

    // A destructive command asks first.
    performSessionCommandItem(item(all, K::command, C::del), t);
    // Checked fatally because the next line reads through the optional. The command is held in the
    // confirmation instead of starting to run.
    ASSERT_TRUE(model.confirmation());
    EXPECT_EQ(model.confirmation()->command, C::del);
}

// Equality decides whether a menu needs to be seen as a different one. The rename action is a
// function, which can't be compared, so it is left out, while the origin and the notification
// settings do count.
TEST_F(SessionCommandItemsTest, TargetsCompareWithoutTheirRenameAction) {
    SessionCommandTarget a = target();
    SessionCommandTarget b = target();
    b.onRename = [] {};
    EXPECT_EQ(a, b);
    b.origin = O::pane;
    EXPECT_NE(a, b);
    Subscriptions subs;
    SessionCommandTarget c = target();
    c.notifications = &subs;
    EXPECT_NE(a, c);
    SessionCommandTarget d = target();
    // New output changes nothing that the menu shows, so a busy session doesn't make its target
    // look different.
    d.context.workspace.lastOutput = QStringLiteral("new output");
    EXPECT_EQ(a, d);
}

TEST_F(SessionCommandItemsTest, RunningTextsEndInOneEllipsis) {
    const std::vector<std::pair<C, QString>> expected = {{C::resume, "Resuming…"},
                                                         {C::restart, "Restarting…"},
                                                         {C::terminate, "Stopping…"},
                                                         {C::kill, "Killing…"},
                                                         {C::del, "Deleting…"}};
    for (const auto& [command, text] : expected)
        EXPECT_EQ(sessionCommandRunningText(command), text);
}

TEST_F(SessionCommandItemsTest, StatusShowsOnlyOnTheIssuingSurfaceForItsWorkspace) {
    // The command is issued from the sidebar for "w1". The pane and the other workspace must both
    // stay empty, while it runs and after it ends.
    startResume("w1", O::sidebar);
    EXPECT_EQ(StatusPresentation::of(model, "w1", O::sidebar),
              (StatusPresentation{StatusPresentation::Kind::running, "Resuming…", Role::TextDim}));
    EXPECT_EQ(StatusPresentation::of(model, "w1", O::pane), StatusPresentation{});
    EXPECT_EQ(StatusPresentation::of(model, "w2", O::sidebar), StatusPresentation{});

    // Completing the command turns the running text into a notice. It keeps the workspace and
    // surface of the request, so the result appears where the click was made.
    clock.advance(2s);
    EXPECT_EQ(
        StatusPresentation::of(model, "w1", O::sidebar),
        (StatusPresentation{StatusPresentation::Kind::notice,
                            "Resumed. Same id, same folder — the terminal reattaches on its own.",
                            Role::TextMid}));
    EXPECT_EQ(StatusPresentation::of(model, "w1", O::pane), StatusPresentation{});
    EXPECT_EQ(StatusPresentation::of(model, "w2", O::sidebar), StatusPresentation{});

    // Dismissing the notice leaves nothing to show, so the presentation equals a default one
    // again.
    model.dismissNotice();
    EXPECT_EQ(StatusPresentation::of(model, "w1", O::sidebar), StatusPresentation{});
}

TEST_F(SessionCommandItemsTest, NoticeToneSetsColourAndStripe) {
    // The notice is built by hand and changed just in its tone, so the differences below come from
    // the tone alone.
    SessionNotice notice{QUuid::createUuid(), "text", Tone::done, "w1", O::pane};
    EXPECT_EQ(StatusPresentation::forNotice(notice),
              (StatusPresentation{StatusPresentation::Kind::notice, "text", Role::TextMid, false}));
    notice.tone = Tone::waiting;
    EXPECT_EQ(StatusPresentation::forNotice(notice),
              (StatusPresentation{StatusPresentation::Kind::notice, "text", Role::Warning, false}));
    // A failure keeps the normal text colour and is marked by the stripe, the last field, which
    // the other two tones leave off.
    notice.tone = Tone::failed;
    EXPECT_EQ(StatusPresentation::forNotice(notice),
              (StatusPresentation{StatusPresentation::Kind::notice, "text", Role::Text, true}));

    // An unavailable command is a waiting notice on the requesting surface.
    model.request(C::del, sessionContext(S::running), false, O::pane);
    EXPECT_EQ(StatusPresentation::of(model, "w1", O::pane).textRole, Role::Warning);
}

}  // namespace
}  // namespace varnu
