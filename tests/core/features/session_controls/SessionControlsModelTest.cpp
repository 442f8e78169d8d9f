/*
 * Drives the session controls model through whole commands: request, optional confirmation, the
 * call, the notice and the reload. A fake set of calls and the model share one manual clock, so
 * latency, deadlines and notice expiry happen only when a test advances it. The fake records each
 * call as it starts and answers 100 ms later by default; the reload then takes another 50 ms,
 * which is why settle() moves 150 ms. Later tests cover failures, the terminal theme,
 * acknowledgements, change signals and destruction in mid-command.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <stdexcept>

#include "SessionFixtures.h"
#include "features/session_controls/SessionControlsModel.h"
#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using test::sessionContext;
using C = SessionCommand;
using O = SessionCommandOrigin;
using NoticeTone = Tone;
using S = WorkspaceStatus;

// A control plane that answers each call after `latency` on the manual clock, with the
// scripted failure if there is one.
class FakeCalls final : public SessionCommandCalls {
public:
    // One recorded call. The theme is filled for resume and restart, the options for delete, and
    // the rest keep their defaults, so a single comparison also proves that nothing extra was
    // sent.
    struct Sent {
        QString call;
        QString workspaceId;
        std::optional<QString> theme;
        DeleteWorkspaceOptions options;
        bool operator==(const Sent&) const = default;
    };

    // Only a reference to the clock is kept, so the clock has to outlive the fake and its sleeping
    // calls.
    explicit FakeCalls(test::ManualClock& clock) : m_clock(clock) {}

    std::vector<Sent> sent;
    std::chrono::milliseconds latency = 100ms;
    // Stays in force for each later call until a test resets it.
    std::optional<APIError> failure;
    std::function<void()> throwOther;  // throws something that is not an APIError
    // What restart returns. Left empty, it plays a restart that worked but whose new workspace
    // could not be read.
    std::optional<Workspace> restartAnswer;
    // Counts calls whose latency has passed, including those that then throw.
    int finished = 0;

    QCoro::Task<> resume(QString id, RespawnRequest body) override {
        return answer({"resume", id, body.terminalTheme, {}});
    }
    QCoro::Task<std::optional<Workspace>> restart(QString id, RespawnRequest body) override {
        return restartAfter({"restart", id, body.terminalTheme, {}});
    }
    QCoro::Task<> terminate(QString id) override { return answer({"terminate", id, {}, {}}); }
    // Kill arrives here too: there is no separate call for it, only a delete with different
    // options.
    QCoro::Task<> remove(QString id, DeleteWorkspaceOptions options) override {
        return answer({"delete", id, {}, options});
    }
    QCoro::Task<> acknowledgeAttention(QString id) override { return answer({"ack", id, {}, {}}); }

private:
    // The record is taken by value because the coroutine outlives the caller's temporary; a
    // reference would dangle after the first suspension.
    QCoro::Task<> answer(Sent s) {
        // Recorded before the first suspension, so tests can inspect the call right after a
        // request without moving the clock.
        sent.push_back(s);
        // The script is copied when the call starts. Changing failure or throwOther afterwards
        // affects later calls, not one already sleeping.
        const std::optional<APIError> fail = failure;
        const std::function<void()> other = throwOther;
        QCoro::Task<> wait = m_clock.sleep(latency);
        co_await std::move(wait);
        ++finished;
        if (fail)
            throw *fail;
        if (other)
            other();
    }
    QCoro::Task<std::optional<Workspace>> restartAfter(Sent s) {
        // Awaiting answer() first gives restart the same recording, latency and failures. If it
        // throws, no workspace is returned.
        QCoro::Task<> first = answer(std::move(s));
        co_await std::move(first);
        co_return restartAnswer;
    }

    test::ManualClock& m_clock;
};

// A free function whose parameters are copied into the coroutine frame, so it does not rely on the
// calling lambda's captures once suspended. The count rises only when the 50 ms are over, so it
// counts finished reloads.
QCoro::Task<> slowReload(test::ManualClock* clock, int* count) {
    QCoro::Task<> wait = clock->sleep(50ms);
    co_await std::move(wait);
    ++*count;
}

class SessionControlsModelTest : public ::testing::Test {
protected:
    // The three callbacks are the model's way out to its owner; the tests read their effects from
    // reloads, replacedBy and removed.
    SessionControlsModelTest() {
        model->setOnNeedsReload([this] { return slowReload(&clock, &reloads); });
        model->setOnWorkspaceReplaced([this](const Workspace& w) { replacedBy << w.id; });
        model->setOnWorkspaceRemoved([this](const QString& id) { removed << id; });
    }

    // Calls still sleeping (one that lost its deadline) finish while the fake exists.
    ~SessionControlsModelTest() override {
        // The model goes first, while the lists and the counter its callbacks write to still
        // exist. The hour then covers even the 90 s latency of the deadline test, so no call is
        // left sleeping on the clock.
        model.reset();
        clock.advance(std::chrono::hours(1));
    }

    // Lets the call answer and the reload finish.
    void settle() { clock.advance(150ms); }
    QString noticeText() const { return model->notice() ? model->notice()->text : QString(); }

    // Order matters: the fake and the model are both built from this clock, so it has to be
    // declared before them and is destroyed after them.
    test::ManualClock clock{test::kSessionNow};
    std::shared_ptr<FakeCalls> calls = std::make_shared<FakeCalls>(clock);
    std::unique_ptr<SessionControlsModel> model =
        std::make_unique<SessionControlsModel>(calls, clock);
    int reloads = 0;
    QStringList replacedBy;
    QStringList removed;
};

TEST_F(SessionControlsModelTest, ResumeRunsAtOnceThenReloadsAndTheDoneNoticeExpires) {
    QSignalSpy phases(model.get(), &SessionControlsModel::phaseChanged);
    // The third argument says whether the app is dark. With no pinned theme, false makes the call
    // carry "light", as checked below.
    model->request(C::resume, sessionContext(S::failed), false, O::sidebar);
    EXPECT_EQ(model->confirmation(), std::nullopt);
    // Resume needs no confirmation, so the command is already running when request() returns.
    EXPECT_EQ(model->phase(), SessionControlsModel::Phase::running(C::resume, "w1", O::sidebar));
    ASSERT_EQ(calls->sent.size(), 1u);
    EXPECT_EQ(calls->sent[0], (FakeCalls::Sent{"resume", "w1", "light", {}}));

    clock.advance(100ms);  // answered; the reload is under way
    EXPECT_EQ(noticeText(), "Resumed. Same id, same folder — the terminal reattaches on its own.");
    EXPECT_EQ(model->notice()->tone, NoticeTone::done);
    EXPECT_TRUE(model->phase().isRunning()) << "idle only after the reload";
    clock.advance(50ms);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(model->phase().isRunning());
    // One change to running and one back to idle. The notice in between does not count as a phase
    // change.
    EXPECT_EQ(phases.count(), 2);

    // A notice is addressed to one workspace and one surface, and both must match before outcome()
    // returns it.
    EXPECT_TRUE(model->outcome("w1", O::sidebar));
    EXPECT_FALSE(model->outcome("w1", O::pane));
    EXPECT_FALSE(model->outcome("w2", O::sidebar));

    // The notice appeared at 100 ms and 50 ms of reload have passed since, so this step reaches
    // 5.95 s of its 6 s life and the next 50 ms end it.
    clock.advance(5900ms);  // 5.95 s after the notice
    EXPECT_TRUE(model->notice());
    clock.advance(50ms);
    EXPECT_EQ(model->notice(), std::nullopt);
}

// The model runs one command at a time across all workspaces and surfaces. A second one is not
// queued but answered with a waiting notice, which goes to whoever asked for it.
TEST_F(SessionControlsModelTest, OneCommandAtATime) {
    model->request(C::resume, sessionContext(S::failed), false, O::pane);
    const auto running = model->phase();

    // Another workspace, another surface: refused with the in-flight command's title.
    SessionContext other = sessionContext(S::running);
    other.workspace.id = "w2";
    model->request(C::kill, other, false, O::sidebar);
    ASSERT_TRUE(model->notice());
    EXPECT_EQ(model->notice()->text, "Resume is still running. Give it a moment.");
    EXPECT_EQ(model->notice()->tone, NoticeTone::waiting);
    // The refusal belongs to the workspace and surface that were turned away, not to those of the
    // running command.
    EXPECT_TRUE(model->outcome("w2", O::sidebar));
    EXPECT_EQ(model->phase(), running);
    EXPECT_EQ(model->confirmation(), std::nullopt) << "a refused request holds no confirmation";

    model->dismissNotice();
    settle();
    EXPECT_FALSE(model->phase().isRunning());

    // A sheet asked for from the sidebar, then confirmed while a command from the page runs:
    // nothing runs, the confirmation goes, and the sidebar row hears why.
    model->request(C::kill, other, false, O::sidebar);
    ASSERT_TRUE(model->confirmation());
    // A copy, as a dialog would hold it, so it can still be handed to confirm() whatever the model
    // does with its own.
    const SessionConfirmation sheet = *model->confirmation();
    // An open confirmation does not block other commands: only a running call makes the model
    // busy.
    model->request(C::resume, sessionContext(S::failed), false, O::pane);
    ASSERT_TRUE(model->phase().isRunning());
    model->confirm(sheet, false, false);
    EXPECT_EQ(model->confirmation(), std::nullopt);
    ASSERT_TRUE(model->outcome("w2", O::sidebar)) << "a confirm while busy said nothing";
    EXPECT_EQ(model->notice()->text, "Resume is still running. Give it a moment.");
    EXPECT_EQ(model->notice()->tone, NoticeTone::waiting);
    // Both calls are the resumes from the pane. Neither the refused kill nor the confirmed one was
    // sent.
    EXPECT_EQ(calls->sent.size(), 2u);

    settle();
    EXPECT_FALSE(model->phase().isRunning());
    EXPECT_EQ(calls->finished, 2);
}

// Availability is checked at request time. A refused command sends nothing and asks nothing; its
// reason becomes the notice.
TEST_F(SessionControlsModelTest, UnavailableCommandsOnlyExplain) {
    SessionContext c = sessionContext(S::running);
    model->request(C::del, c, false, O::overview);
    ASSERT_TRUE(model->outcome("w1", O::overview));
    EXPECT_TRUE(noticeText().startsWith("This session is still live"));
    EXPECT_EQ(model->notice()->tone, NoticeTone::waiting);
    EXPECT_TRUE(calls->sent.empty());
    EXPECT_FALSE(model->phase().isRunning());
    // Ten times the life of a done notice, so an expiry that ignored the tone would show here.
    clock.advance(60s);
    EXPECT_TRUE(model->notice()) << "waiting notices stay";
}

// Request, confirm (primary or keep-files action), and what is sent and reported.
TEST_F(SessionControlsModelTest, ConfirmedCommands) {
    Workspace fresh;
    fresh.id = "w_new";
    // One row per outcome. The sent options read as {kill, keep files}: Kill sets the first flag,
    // and the keep-files action adds the second. The last two columns name the workspaces reported
    // through the replaced and removed callbacks.
    struct Row {
        const char* what;
        C command;
        const char* mode;
        bool keepFiles;
        std::optional<Workspace> restartAnswer;
        FakeCalls::Sent sent;
        QString notice;
        NoticeTone tone;
        QStringList replaced;
        QStringList removed;
    };
    const QString kept =
        "Removed from Varnu. The directory on devbox.lan was left exactly as it was.";
    // A restart without a readable answer counts as done but reports no replacement, as the new id
    // is not known. Stop reports no removal either, because the row changes only on a later
    // refresh.
    const Row rows[] = {
        {"restart",
         C::restart,
         "direct",
         false,
         fresh,
         {"restart", "w1", "dark", {}},
         "Restarted as a new workspace.",
         NoticeTone::done,
         {"w_new"},
         {}},
        {"restart, unreadable answer",
         C::restart,
         "direct",
         false,
         std::nullopt,
         {"restart", "w1", "dark", {}},
         "Restarted, but Varnu couldn't read the new workspace back. It has a different id now "
         "— refresh the list and open it from there.",
         NoticeTone::waiting,
         {},
         {}},
        {"stop",
         C::terminate,
         "worktree",
         false,
         {},
         {"terminate", "w1", {}, {}},
         "Stop sent. The agent shuts the session down in the background — the row updates on "
         "the next refresh.",
         NoticeTone::waiting,
         {},
         {}},
        {"kill",
         C::kill,
         "worktree",
         false,
         {},
         {"delete", "w1", {}, {true, false}},
         "Killed and removed.",
         NoticeTone::done,
         {},
         {"w1"}},
        {"kill keeping files",
         C::kill,
         "worktree",
         true,
         {},
         {"delete", "w1", {}, {true, true}},
         kept,
         NoticeTone::done,
         {},
         {"w1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // All rows share one model and one fake, so recorded calls and callback lists are cleared,
        // and reloads are compared with a starting count.
        calls->sent.clear();
        calls->restartAnswer = r.restartAnswer;
        replacedBy.clear();
        removed.clear();
        const int reloadsBefore = reloads;
        const SessionContext c = sessionContext(S::running, r.mode);
        model->request(r.command, c, true, O::pane);
        ASSERT_TRUE(model->confirmation());
        EXPECT_EQ(model->confirmation()->command, r.command);
        EXPECT_TRUE(calls->sent.empty()) << "nothing runs before the person confirms";
        // The second argument picks the keep-files action, the third is again the dark flag, which
        // is why the restart rows expect "dark".
        model->confirm(*model->confirmation(), r.keepFiles, true);
        EXPECT_EQ(model->confirmation(), std::nullopt);
        settle();
        ASSERT_EQ(calls->sent.size(), 1u);
        EXPECT_EQ(calls->sent[0], r.sent);
        EXPECT_EQ(noticeText(), r.notice);
        EXPECT_EQ(model->notice()->tone, r.tone);
        // This holds for restart too: the notice stays with "w1", where the person clicked,
        // although the new workspace is "w_new".
        EXPECT_TRUE(model->outcome("w1", O::pane)) << "addressed to the old workspace";
        EXPECT_EQ(replacedBy, r.replaced);
        EXPECT_EQ(removed, r.removed);
        EXPECT_EQ(reloads, reloadsBefore + 1);
        EXPECT_FALSE(model->phase().isRunning());
        model->dismissNotice();
    }
}

// The sidebar's recovered row: a plain delete request, its confirmation replaced by the
// keep-files variant, confirmed with that variant's primary action.
TEST_F(SessionControlsModelTest, SidebarDeleteKeepingFiles) {
    const SessionContext c = sessionContext(S::failed, "worktree");
    model->request(C::del, c, false, O::sidebar);
    ASSERT_TRUE(model->confirmation());
    // Only the confirmation is swapped. The origin from the request has to survive this, or the
    // sidebar row would not get the outcome.
    model->setConfirmation(SessionConfirmation::make(C::del, c, SessionCommandIntent::keepFiles));
    const SessionConfirmation sheet = *model->confirmation();
    ASSERT_TRUE(sheet.primaryKeepsFiles);
    // The variant's main button is used, so its own primaryKeepsFiles is passed on as the
    // keep-files choice.
    model->confirm(sheet, sheet.primaryKeepsFiles, false);
    settle();
    ASSERT_EQ(calls->sent.size(), 1u);
    // The first flag is false because this is a Delete, not a Kill.
    EXPECT_EQ(calls->sent[0].options, (DeleteWorkspaceOptions{false, true}));
    EXPECT_TRUE(model->outcome("w1", O::sidebar)) << "the origin of the request is kept";
    EXPECT_TRUE(noticeText().startsWith("Removed from Varnu."));

    // A plain delete of a direct workspace says "Deleted.".
    model->request(C::del, sessionContext(S::completed), false, O::sidebar);
    model->confirm(*model->confirmation(), false, false);
    settle();
    // The earlier call is still in the list, so the newest one is read from its end.
    EXPECT_EQ(calls->sent.back().options, (DeleteWorkspaceOptions{false, false}));
    EXPECT_EQ(noticeText(), "Deleted.");
}

TEST_F(SessionControlsModelTest, DeadlineOnTheInjectedClock) {
    // Longer than any deadline used here, so the model gives up well before the fake answers.
    calls->latency = 90s;
    model->request(C::resume, sessionContext(S::failed), false, O::pane);
    // One millisecond short of the 30 s limit there is still no notice; the next millisecond
    // produces it.
    clock.advance(30s - 1ms);
    EXPECT_EQ(model->notice(), std::nullopt);
    clock.advance(1ms);
    EXPECT_EQ(noticeText(),
              "Resume hasn't answered in 30 seconds. devbox.lan may still be working on it — "
              "refresh in a moment rather than sending it again.");
    EXPECT_EQ(model->notice()->tone, NoticeTone::waiting);
    EXPECT_TRUE(model->phase().isRunning()) << "the reload is still awaited";
    clock.advance(50ms);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(model->phase().isRunning());

    // The late answer changes nothing.
    const auto timedOut = model->notice();
    // Moves from 30.05 s to 90.05 s, just past the answer due at 90 s. The notice is a waiting one
    // and does not expire, so any difference afterwards would come from the late answer.
    clock.advance(60s);
    EXPECT_EQ(calls->finished, 1);
    EXPECT_EQ(model->notice(), timedOut);
    EXPECT_EQ(reloads, 1);

    // A kill gets 20 seconds.
    model->request(C::kill, sessionContext(S::running), false, O::pane);
    model->confirm(*model->confirmation(), false, false);
    // This call is still sleeping when the test ends; the fixture's destructor lets it finish.
    clock.advance(20s);
    EXPECT_TRUE(noticeText().startsWith("Kill hasn't answered in 20 seconds. devbox.lan"));
}

// Failures fall into three kinds: those that are explained, a 401 that clears whatever is shown,
// and a cancellation that changes nothing. A reload follows the explained API errors, but not a
// foreign exception.
TEST_F(SessionControlsModelTest, FailuresBecomeNotices) {
    struct Row {
        const char* what;
        std::optional<APIError> error;
        bool throwsOther;
        std::optional<QString> notice;  // none: no notice at all
        NoticeTone tone;
        bool reloads;
    };
    // "transport" and "cancelled" both have status 0, so only the code string tells a lost
    // connection from a silent cancellation.
    const Row rows[] = {
        {"409 not_terminal", APIError(409, "not_terminal"), false,
         "This session is still live, so a plain delete is refused. Use Kill to stop it and "
         "remove it in one step.",
         NoticeTone::failed, true},
        {"no answer", APIError(0, "transport", "Connection refused"), false,
         "Can't reach Varnu — stop never left this machine. Check your connection and try again.",
         NoticeTone::failed, true},
        {"401 clears", APIError(401, "not_signed_in"), false, std::nullopt, NoticeTone::done,
         false},
        {"cancelled is silent", APIError(0, "cancelled"), false, std::nullopt, NoticeTone::done,
         false},
        {"something else", std::nullopt, true,
         "Stop didn't complete: disk full. Refresh the list to see where things stand.",
         NoticeTone::failed, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        calls->failure = r.error;
        // The empty function switches the foreign exception off again, so it does not leak from
        // one row into the next.
        calls->throwOther =
            r.throwsOther ? std::function<void()>([] { throw std::runtime_error("disk full"); })
                          : nullptr;
        const int before = reloads;
        model->request(C::terminate, sessionContext(S::running), false, O::pane);
        model->confirm(*model->confirmation(), false, false);
        // Something to clear: a notice shown while the command runs.
        model->request(C::resume, sessionContext(S::failed), false, O::sidebar);
        ASSERT_TRUE(model->notice());
        settle();
        // The busy notice from the second request is the baseline: an explained failure overwrites
        // it, a 401 removes it, and a cancellation leaves it in place.
        if (r.notice) {
            EXPECT_EQ(noticeText(), *r.notice);
            EXPECT_EQ(model->notice()->tone, r.tone);
        } else if (r.error && r.error->status == 401) {
            EXPECT_EQ(model->notice(), std::nullopt);
        } else {
            // The untouched busy notice shows that the cancellation neither reported nor cleared
            // anything.
            EXPECT_EQ(noticeText(), "Stop is still running. Give it a moment.");
        }
        EXPECT_EQ(reloads, before + (r.reloads ? 1 : 0));
        EXPECT_FALSE(model->phase().isRunning());
        model->dismissNotice();
    }
}

// Each done notice has its own 6 s. Counted from the start, the first appears at 0.1 s and would
// end at 6.1 s, the second appears at 3.25 s and ends at 9.25 s.
TEST_F(SessionControlsModelTest, OnlyTheLatestDoneNoticeExpires) {
    model->request(C::resume, sessionContext(S::failed), false, O::pane);
    settle();  // "Resumed." shown at 100 ms
    const QUuid first = model->notice()->id;
    clock.advance(3s);
    model->request(C::resume, sessionContext(S::failed), false, O::pane);
    settle();  // a second "Resumed.", about 3.15 s later
    ASSERT_NE(model->notice()->id, first);
    // Now at 6.3 s: the first timer has run out, but the notice on show is the second and must
    // stay.
    clock.advance(3s);  // the first notice's 6 s are over
    EXPECT_TRUE(model->notice());
    // Now at 9.3 s, past the second notice's own end.
    clock.advance(3s);
    EXPECT_EQ(model->notice(), std::nullopt);

    // A waiting notice that replaces a done one is not cleared by the older timer.
    model->request(C::resume, sessionContext(S::failed), false, O::pane);
    settle();
    model->request(C::del, sessionContext(S::running), false, O::pane);
    // Longer than the 6 s of the replaced "Resumed." notice, so its timer has certainly run out by
    // now.
    clock.advance(10s);
    EXPECT_TRUE(noticeText().startsWith("This session is still live"));
}

TEST_F(SessionControlsModelTest, TerminalTheme) {
    using M = SessionControlsModel;
    // Only the exact strings "light" and "dark" count as a pinned theme and override the app's
    // appearance. Anything else, including "Dark" with a capital, falls back to the dark flag.
    EXPECT_EQ(M::terminalTheme(std::nullopt, true), "dark");
    EXPECT_EQ(M::terminalTheme(std::nullopt, false), "light");
    EXPECT_EQ(M::terminalTheme(QString("auto"), true), "dark");
    EXPECT_EQ(M::terminalTheme(QString("unknown"), false), "light");
    EXPECT_EQ(M::terminalTheme(QString("Dark"), false), "light");
    EXPECT_EQ(M::terminalTheme(QString("light"), true), "light");
    EXPECT_EQ(M::terminalTheme(QString("dark"), false), "dark");

    model->setPinnedTerminalTheme([] { return std::optional<QString>("light"); });
    // The flag says dark while the pin says light, so the sent theme shows that the pin wins.
    model->request(C::resume, sessionContext(S::failed), true, O::pane);
    settle();
    EXPECT_EQ(calls->sent.back().theme, "light");
}

// Opening a workspace acknowledges its attention mark once for each new activity. The model
// remembers the latest stamp per workspace and sends only when a newer one appears.
TEST_F(SessionControlsModelTest, AcknowledgeOncePerActivityStamp) {
    Workspace w = sessionContext().workspace;
    // Counts only "ack" entries, over the whole test, so the expected numbers below are running
    // totals.
    auto acks = [&] {
        return std::count_if(calls->sent.begin(), calls->sent.end(),
                             [](const FakeCalls::Sent& s) { return s.call == "ack"; });
    };
    detach(model->acknowledgeOnOpen(w), "test");
    // The clock has not moved, so the first call is still unanswered. The stamp must therefore be
    // remembered on sending, not on success.
    detach(model->acknowledgeOnOpen(w), "test");
    EXPECT_EQ(acks(), 1);
    w.lastActivity = w.lastActivity->addSecs(5);
    detach(model->acknowledgeOnOpen(w), "test");
    EXPECT_EQ(acks(), 2);
    // An older stamp than the one acknowledged sends nothing.
    w.lastActivity = w.lastActivity->addSecs(-60);
    detach(model->acknowledgeOnOpen(w), "test");
    EXPECT_EQ(acks(), 2);

    // Without a stamp: once.
    Workspace quiet = w;
    // A new id starts with no memory, so its first opening sends one acknowledgement even though
    // it has no stamp at all.
    quiet.id = "w_quiet";
    quiet.lastActivity.reset();
    detach(model->acknowledgeOnOpen(quiet), "test");
    detach(model->acknowledgeOnOpen(quiet), "test");
    EXPECT_EQ(acks(), 3);

    // A failed acknowledgement is silent and not retried for the same stamp.
    calls->failure = APIError(500, "internal");
    // Takes over the older stamp of w, which was ignored there. Under a new id it is sent, which
    // shows that stamps are tracked for each workspace separately.
    Workspace failing = w;
    failing.id = "w_fail";
    detach(model->acknowledgeOnOpen(failing), "test");
    // The failure has to arrive before the second attempt, or the test would only repeat the
    // unanswered case above.
    settle();
    detach(model->acknowledgeOnOpen(failing), "test");
    settle();
    EXPECT_EQ(acks(), 4);
    EXPECT_EQ(model->notice(), std::nullopt);
}

// The changed signal marks a real difference: dismissing or cancelling when there is nothing to
// remove stays quiet.
TEST_F(SessionControlsModelTest, SignalsOnlyOnRealChange) {
    QSignalSpy changed(model.get(), &SessionControlsModel::changed);
    model->dismissNotice();
    model->cancelConfirmation();
    EXPECT_EQ(changed.count(), 0);
    model->request(C::kill, sessionContext(), false, O::pane);
    EXPECT_EQ(changed.count(), 1);
    // Sets the very same confirmation, ids included, so it compares equal and no signal is sent. A
    // freshly built one would differ by its ids.
    model->setConfirmation(model->confirmation());
    EXPECT_EQ(changed.count(), 1);
    model->cancelConfirmation();
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(SessionControlsModelTest, DestroyedWhileACommandRuns) {
    model->request(C::resume, sessionContext(S::failed), false, O::pane);
    // Destroyed while the call still sleeps. The fake lives on in its shared pointer and answers
    // later, and that answer must not touch the model or start a reload.
    model.reset();
    settle();
    // The call itself is not cancelled by the model's end: it runs to its finish, and only its
    // result is dropped.
    EXPECT_EQ(calls->finished, 1);
    EXPECT_EQ(reloads, 0);
}

}  // namespace
}  // namespace varnu
