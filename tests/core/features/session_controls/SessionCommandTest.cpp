/*
 * Pins the rules that decide whether a session command is offered, and the exact sentence shown
 * when it is refused. Availability cases start from the shared fixture context, change a field or
 * two, and go through answer(), which judges them against a fixed time and flattens the verdict to
 * text, so results do not depend on the real clock. The tables cover status first, then age, then
 * the user mapping and host state. The last tests check which host name the sentences use and
 * which fields make two contexts unequal.
 */
#include <gtest/gtest.h>

#include <functional>

#include "SessionFixtures.h"
#include "features/session_controls/SessionCommand.h"

namespace varnu {
namespace {

using test::kSessionNow;
using test::sessionContext;
using C = SessionCommand;
using S = WorkspaceStatus;

// Refusals are compared in full, so any change of wording in the rules has to be repeated here.
// The name devbox.lan in these texts must match the host name recorded in the fixture's workspace.
const QString kStillLive =
    "This session is still live, so a plain delete is refused. Use Kill to stop it and remove "
    "it in one step.";
const QString kEnded = "This session has already ended. Delete it to clear the row.";
const QString kTooOld =
    "This failed more than 7 days ago, so the agent has most likely reclaimed its files. Delete "
    "it and start a new workspace from the web app or your iPhone.";
const QString kNoUser =
    "You have no UNIX user on devbox.lan yet, so the agent will refuse this. Ask an owner or "
    "admin of this account to map you to one.";
const QString kPending =
    "Your UNIX mapping on devbox.lan is waiting for approval. Ask an owner or admin of this "
    "account to approve it — nothing is broken, it just needs a person.";
const QString kDisabled =
    "Your UNIX mapping on devbox.lan is disabled. Ask an owner or admin of this account to "
    "re-enable it.";
const QString kOffline =
    "devbox.lan is offline, so nothing can reach it right now. Agents reconnect on their own — "
    "try again when the host shows online.";
const QString kEnrolling = "devbox.lan is still enrolling. Try again once it shows online.";

// The word completes the sentence: resumeRefusal("idle") ends in "this one is idle."
QString resumeRefusal(const char* word) {
    return QString("Resume only works on a session that has ended — this one is ") + word + ".";
}

// "" means available.
QString answer(C command, const SessionContext& context) {
    // An absent reason becomes a null QString, which compares equal to the "" used in the tables.
    return availability(command, context, kSessionNow).reason.value_or(QString());
}

// Raw values, titles and image names are three separate vocabularies: terminate has the raw value
// "terminate" but the title "Stop", and del has the raw value "delete".
TEST(SessionCommand, Vocabulary) {
    struct Row {
        C command;
        const char* raw;
        const char* title;
        const char* image;
    };
    const Row rows[] = {{C::resume, "resume", "Resume", "play"},
                        {C::restart, "restart", "Restart", "arrow.clockwise.circle"},
                        {C::terminate, "terminate", "Stop", "stop"},
                        {C::kill, "kill", "Kill", "xmark.circle"},
                        {C::del, "delete", "Delete", "trash"}};
    // This has to be an ASSERT: the loop indexes both lists with the same i, so a shorter command
    // list would be read past its end.
    ASSERT_EQ(std::size(rows), kAllSessionCommands.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(kAllSessionCommands[i], rows[i].command);
        EXPECT_EQ(rawValue(rows[i].command), rows[i].raw);
        EXPECT_EQ(sessionCommandFromRaw(rows[i].raw), rows[i].command);
        EXPECT_EQ(title(rows[i].command), rows[i].title);
        EXPECT_EQ(systemImage(rows[i].command), rows[i].image);
    }
    // Lookup is by exact raw value. "Delete" fails on its capital letter, and "stop" fails because
    // it is the image name of terminate, not its raw value.
    EXPECT_EQ(sessionCommandFromRaw("Delete"), std::nullopt);
    EXPECT_EQ(sessionCommandFromRaw("stop"), std::nullopt);
    // The order of the groups, and of the commands inside them, is part of the expectation, since
    // vectors compare element by element.
    EXPECT_EQ(
        sessionCommandGroups(),
        (std::vector<std::vector<C>>{{C::resume}, {C::restart, C::terminate}, {C::kill, C::del}}));
    EXPECT_EQ(sessionCommandOriginFromRaw("sidebar"), SessionCommandOrigin::sidebar);
    EXPECT_EQ(rawValue(SessionCommandOrigin::overview), "overview");
    EXPECT_EQ(sessionCommandOriginFromRaw("Pane"), std::nullopt);
}

// Every status against every command, with the host online and the mapping active.
TEST(SessionCommand, AvailabilityByStatus) {
    struct Row {
        S status;
        QString resume, restart, terminate, kill, del;
    };
    // Two splits run through this table. Delete is refused exactly where Stop is allowed, and the
    // other way round, with an unknown status counted as live. Resume is stricter than "ended": it
    // accepts failed and discarded, but not completed.
    const Row rows[] = {
        {S::spawning, resumeRefusal("still starting"), "", "", "", kStillLive},
        {S::running, resumeRefusal("running"), "", "", "", kStillLive},
        {S::idle, resumeRefusal("idle"), "", "", "", kStillLive},
        {S::awaitingInput, resumeRefusal("waiting for you"), "", "", "", kStillLive},
        {S::completed, resumeRefusal("finished"), "", kEnded, "", ""},
        {S::failed, "", "", kEnded, "", ""},
        {S::discarded, "", "", kEnded, "", ""},
        {S::unknown, resumeRefusal("in a state this version of Varnu doesn't recognise"), "", "",
         "", kStillLive},
    };
    for (const Row& r : rows) {
        // The status is traced as a number, so a failure shows the enum value of its row.
        SCOPED_TRACE(int(r.status));
        // Resume on failed and discarded is expected to pass here, so the fixture's last activity
        // has to stay less than 7 days before kSessionNow.
        const SessionContext c = sessionContext(r.status);
        EXPECT_EQ(answer(C::resume, c), r.resume);
        EXPECT_EQ(answer(C::restart, c), r.restart);
        EXPECT_EQ(answer(C::terminate, c), r.terminate);
        EXPECT_EQ(answer(C::kill, c), r.kill);
        EXPECT_EQ(answer(C::del, c), r.del);
    }
}

// The age limit is inclusive: 7 * 86400 = 604800 seconds is already too old, while 604799 still
// passes. Without a last activity there is no age to judge, so Resume stays available.
TEST(SessionCommand, SevenDayLineForResume) {
    struct Row {
        const char* what;
        S status;
        std::optional<qint64> secondsAgo;
        QString expected;
    };
    // The statuses are limited to failed and discarded because Resume is refused on any other
    // status before age could matter.
    const Row rows[] = {
        {"no last activity", S::failed, std::nullopt, ""},
        {"exactly 7 days", S::failed, 604800, kTooOld},
        {"one second short of 7 days", S::failed, 604799, ""},
        {"ten days", S::discarded, 10 * 86400, kTooOld},
        {"in the future", S::discarded, -3600, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SessionContext c = sessionContext(r.status);
        // secondsAgo is subtracted from the fixed time, so 604800 lands exactly 7 days back and
        // -3600 lands one hour ahead.
        c.workspace.lastActivity =
            r.secondsAgo ? std::optional(kSessionNow.addSecs(-*r.secondsAgo)) : std::nullopt;
        EXPECT_EQ(answer(C::resume, c), r.expected);
    }
}

// The mapping and host rules, for the commands that run them (and two that must not).
TEST(SessionCommand, MappingThenHostRules) {
    using Change = std::function<void(SessionContext&)>;
    // Builds a change that overwrites the mapping status. It dereferences both host and youAre, so
    // it needs a context that has both, and it keeps only the pointer, which is fine for string
    // literals.
    auto mapping = [](const char* status) -> Change {
        return [status](SessionContext& c) { c.host->youAre->status = status; };
    };
    auto hostStatus = [](const char* status) -> Change {
        return [status](SessionContext& c) { c.host->status = status; };
    };
    // Removing youAre stands for a host that is known but has no UNIX user for this person.
    // Removing the host itself, as noHost does, switches off the mapping and host rules together.
    const Change noUser = [](SessionContext& c) { c.host->youAre.reset(); };
    const Change noHost = [](SessionContext& c) { c.host.reset(); };
    // Breaks two rules at once, so the sentence that comes back shows which rule is checked first.
    const Change noUserOffline = [](SessionContext& c) {
        c.host->youAre.reset();
        c.host->status = "offline";
    };
    const Change pendingOffline = [](SessionContext& c) {
        c.host->youAre->status = "pending";
        c.host->status = "offline";
    };
    // The columns show how far each command goes through the rules. Resume and Stop check the
    // mapping and then the host, Restart checks only the mapping, and Kill checks neither. An
    // offline host therefore gives kOffline, "", kOffline, "" across a row.
    struct Row {
        const char* what;
        Change change;
        QString resume, restart, terminate, kill;
    };
    // resume runs on a failed workspace, the others on a running one.
    const Row rows[] = {
        {"no UNIX user", noUser, kNoUser, kNoUser, kNoUser, ""},
        {"pending mapping", mapping("pending"), kPending, kPending, kPending, ""},
        {"disabled mapping", mapping("disabled"), kDisabled, kDisabled, kDisabled, ""},
        {"unlisted mapping state passes", mapping("suspended"), "", "", "", ""},
        {"unknown mapping state passes", mapping("unknown"), "", "", "", ""},
        {"host offline", hostStatus("offline"), kOffline, "", kOffline, ""},
        {"online with a capital O is offline", hostStatus("Online"), kOffline, "", kOffline, ""},
        {"host enrolling", hostStatus("enrolling"), kEnrolling, "", kEnrolling, ""},
        {"missing user is reported before offline", noUserOffline, kNoUser, kNoUser, kNoUser, ""},
        {"kill ignores mapping and host", pendingOffline, kPending, kPending, kPending, ""},
        {"no host record: only status rules", noHost, "", "", "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Both contexts are built anew for each row because the change edits them in place;
        // reusing them would carry one row's fault into the next.
        SessionContext failed = sessionContext(S::failed);
        SessionContext running = sessionContext(S::running);
        r.change(failed);
        r.change(running);
        EXPECT_EQ(answer(C::resume, failed), r.resume);
        EXPECT_EQ(answer(C::restart, running), r.restart);
        EXPECT_EQ(answer(C::terminate, running), r.terminate);
        EXPECT_EQ(answer(C::kill, running), r.kill);
        // Delete has no mapping or host rule.
        EXPECT_EQ(answer(C::del, failed), "");
    }
    // Stop on an unrecognised status is not refused for its status: the host rule decides.
    SessionContext unknown = sessionContext(S::unknown);
    // Taking the host offline makes the two possible outcomes differ: a refusal for status would
    // give kEnded, while the host rule gives kOffline.
    unknown.host->status = "offline";
    EXPECT_EQ(answer(C::terminate, unknown), kOffline);
}

// Three names compete here, and the one stored on the workspace wins: "old-name" is expected
// although the host record now says "renamed.lan".
TEST(SessionCommand, SentencesNameTheRecordedHostNotTheNickname) {
    SessionContext c = sessionContext(S::running);
    c.host->status = "offline";
    c.host->hostname = "renamed.lan";
    c.workspace.agentHostHostname = "old-name";
    EXPECT_TRUE(answer(C::terminate, c).startsWith("old-name is offline"));
    EXPECT_FALSE(answer(C::terminate, c).contains("Studio"));
}

// Equality ignores fields such as last output or branch, so a refresh that changes only those
// leaves a context equal to the earlier one. Anything that can alter a verdict or a confirmation
// text has to count, including the name and path that a confirmation shows.
TEST(SessionCommand, ContextEqualityFollowsWhatTheRulesRead) {
    // The base uses mode "worktree" so that the "Worktree" row differs only in case, which proves
    // that the raw mode string is compared.
    const SessionContext base = sessionContext(S::running, "worktree");
    using Change = std::function<void(SessionContext&)>;
    struct Row {
        const char* what;
        Change change;
        bool equal;
    };
    const Row rows[] = {
        {"last output", [](SessionContext& c) { c.workspace.lastOutput = "hi"; }, true},
        {"branch", [](SessionContext& c) { c.workspace.branch = "dev"; }, true},
        {"watchers", [](SessionContext& c) { c.workspace.transcriptWatchers = 3; }, true},
        {"host nickname", [](SessionContext& c) { c.host->nickname = "Other"; }, true},
        {"mapping user name", [](SessionContext& c) { c.host->youAre->username = "x"; }, true},
        {"id", [](SessionContext& c) { c.workspace.id = "w2"; }, false},
        {"name", [](SessionContext& c) { c.workspace.name = "web"; }, false},
        {"status", [](SessionContext& c) { c.workspace.status = S::idle; }, false},
        {"mode", [](SessionContext& c) { c.workspace.mode = "Worktree"; }, false},
        {"path", [](SessionContext& c) { c.workspace.path = "/tmp"; }, false},
        {"last activity", [](SessionContext& c) { c.workspace.lastActivity.reset(); }, false},
        {"recorded host name", [](SessionContext& c) { c.workspace.agentHostHostname = "other"; },
         false},
        {"host id", [](SessionContext& c) { c.host->id = "h2"; }, false},
        {"host status", [](SessionContext& c) { c.host->status = "offline"; }, false},
        {"mapping status", [](SessionContext& c) { c.host->youAre->status = "pending"; }, false},
        {"mapping gone", [](SessionContext& c) { c.host->youAre.reset(); }, false},
        {"host gone", [](SessionContext& c) { c.host.reset(); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row edits its own copy, so exactly one field differs from the base.
        SessionContext changed = base;
        r.change(changed);
        // Checked in both directions, so that equality stays symmetric even where one side has no
        // host or no mapping.
        EXPECT_EQ(changed == base, r.equal);
        EXPECT_EQ(base == changed, r.equal);
    }
    // Built from the loaded lists: the workspace's own host, or none.
    AgentHost other = *base.host;
    // The host with the foreign id is placed first in the list, so simply taking the first entry
    // would fail. With only that host loaded, the context has none.
    other.id = "h0";
    EXPECT_EQ(SessionContext::of(base.workspace, {other, *base.host}), base);
    EXPECT_EQ(SessionContext::of(base.workspace, {other}).host, std::nullopt);

    // Two contexts that both lack a host must still be equal, which also exercises the comparison
    // with nothing to dereference.
    SessionContext a = base, b = base;
    a.host.reset();
    b.host.reset();
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace varnu
