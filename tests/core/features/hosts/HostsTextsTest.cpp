// The failure sentences of hosts actions and the count-dependent questions and notices.
#include <gtest/gtest.h>

#include <QCollator>
#include <algorithm>

#include "features/hosts/HostsFailure.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/HostsTexts.h"
#include "state/NavigationData.h"

namespace varnu {
namespace {

// Checks the sentences shown after an action on a host fails or succeeds, the questions asked
// before leaving, updating or removing one, and two rules of HostsModel: finding the refused
// folder and sorting the list. Failures are built by this helper from a status, a code and an
// optional detail, and HostsFailure then chooses the wording. The hosts and workspaces made
// further down share the id h1, so they belong together unless a test sets other ids.
APIError apiError(qint64 status, QString code, std::optional<QString> detail = std::nullopt) {
    return APIError(status, std::move(code), std::move(detail));
}

TEST(HostsFailureTest, SentenceAndDetailByCase) {
    struct Case {
        HostsFailure failure;
        QString text;
        std::optional<QString> detail;
    };
    const QString unreachable =
        QStringLiteral("Can't reach Varnu. Check your connection — nothing was changed.");
    // The rows show the order of fallbacks for an API error. Without wording for the code, the
    // server's detail is the sentence; if that is empty, the code; if that is empty too, the HTTP
    // status. The detail is offered separately only when it isn't already the sentence: "server
    // words" appears once, while "socket closed" stands beside the text about the connection.
    const std::vector<Case> cases = {
        {HostsFailure::notReady(), "This screen isn't connected yet. Close it and open it again.",
         std::nullopt},
        {HostsFailure::timedOut(),
         "Varnu didn't answer in time. It may still have gone through — refresh to see where "
         "things stand.",
         std::nullopt},
        {HostsFailure::other("bad answer"), "bad answer", std::nullopt},
        {HostsFailure::api(apiError(0, "transport", "socket closed")), unreachable,
         QStringLiteral("socket closed")},
        {HostsFailure::api(apiError(409, "conflicting", "server words")), "server words",
         std::nullopt},
        {HostsFailure::api(apiError(409, "conflicting", "")), "conflicting", std::nullopt},
        {HostsFailure::api(apiError(404, "")), "Varnu answered HTTP 404.", std::nullopt},
        {HostsFailure::api(apiError(500, "clis_timeout")), "clis_timeout", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.failure.text(), c.text);
        EXPECT_EQ(c.failure.serverDetail(), c.detail) << c.text.toStdString();
    }
    // A code with its own copy keeps the server's differing detail as the second line.
    const HostsFailure copied = HostsFailure::api(apiError(409, "has_live_workspaces", "3 run"));
    // The exact copy is left open; what matters is that the server's words don't replace it.
    EXPECT_NE(copied.text(), "3 run");
    EXPECT_EQ(copied.serverDetail(), QStringLiteral("3 run"));
}

TEST(HostsFailureTest, ScanAndOrphanCloseWording) {
    // The same code comes out bare from text(), as the table above shows; only the scan wording
    // explains it.
    EXPECT_EQ(HostsFailure::api(apiError(502, "clis_timeout")).cliText(),
              "This machine’s agent is too old to answer what it has installed. Update the "
              "agent above and the list appears.");
    EXPECT_TRUE(HostsFailure::api(apiError(502, "agent_reply_empty"))
                    .cliText()
                    .startsWith("The agent answered without a list."));
    // A transport failure says nothing about the agent, so the scan falls back to the general
    // sentence.
    EXPECT_TRUE(HostsFailure::api(apiError(0, "transport")).cliText().startsWith("Can't reach"));

    APIError withHint = apiError(409, "x");
    // The body is optional and has to exist before the hint can be set on it.
    withHint.body = WireErrorBody{};
    withHint.body->hint = QStringLiteral("Reconnect first.");
    // The server's hint goes before the fixed sentence for a 409.
    EXPECT_EQ(HostsFailure::api(withHint).orphanCloseText(), "Reconnect first.");
    // From here the code x stays the same and only the status differs, so the status is what
    // chooses the sentence.
    EXPECT_EQ(HostsFailure::api(apiError(409, "x")).orphanCloseText(),
              "The agent went offline. Reconnect it and try again.");
    EXPECT_EQ(HostsFailure::api(apiError(404, "x")).orphanCloseText(),
              "That session is no longer running on this machine.");
    // A timeout has no status to judge by and keeps its general text.
    EXPECT_EQ(HostsFailure::timedOut().orphanCloseText(), HostsFailure::timedOut().text());
}

// The id is the same for every host, so a test that has to tell hosts apart must set its own.
AgentHost hostNamed(QString hostname, std::optional<QString> nickname = std::nullopt) {
    AgentHost h;
    h.id = "h1";
    h.hostname = std::move(hostname);
    h.nickname = std::move(nickname);
    return h;
}

Workspace workspace(QString name, WorkspaceStatus status, QString mode = "direct") {
    Workspace w;
    w.name = std::move(name);
    w.agentHostId = "h1";
    w.status = status;
    w.mode = std::move(mode);
    return w;
}

TEST(HostsTextsTest, LeaveQuestionHasSingleSpaces) {
    AgentHost host = hostNamed("box");
    // The identity adds the part in brackets, so the message is joined from more pieces, and the
    // check for double spaces covers those joins.
    host.youAre = YouAre{"demo", 1000, "active"};
    const HostsConfirmation q = HostsTexts::leaveHost(host);
    EXPECT_EQ(q.title, "Leave box?");
    EXPECT_FALSE(q.message.contains("  ")) << q.message.toStdString();
    EXPECT_TRUE(q.message.startsWith(
        "Your access to this machine is removed (you are demo here). Anything of yours"));
}

TEST(HostsTextsTest, LeaveNoticeAgreesInNumberAndNeverInventsCounts) {
    const AgentHost host = hostNamed("box", QStringLiteral("Desk"));
    struct Case {
        std::optional<LeaveHostResponse> answer;
        QString text;
        HostsTone tone;
    };
    // The values are the workspaces stopped, those left running, and whether the agent could be
    // reached. Only those left running lengthen the notice: three stopped ones aren't mentioned.
    const std::vector<Case> cases = {
        {LeaveHostResponse{0, 1, false},
         "You left Desk, but 1 of your workspaces is still running there: the machine was "
         "offline.",
         HostsTone::waiting},
        {LeaveHostResponse{0, 2, false},
         "You left Desk, but 2 of your workspaces are still running there: the machine was "
         "offline.",
         HostsTone::waiting},
        // The short notice waits too: the host list has yet to catch up with the leave.
        {LeaveHostResponse{3, 0, true}, "You left Desk.", HostsTone::waiting},
        // An answer without its counts: the host was left; nothing is said about counts.
        {std::nullopt, "You left Desk.", HostsTone::waiting},
    };
    for (const Case& c : cases) {
        const HostsNotice n = HostsTexts::leftHost(host, c.answer);
        EXPECT_EQ(n.text, c.text);
        EXPECT_EQ(n.tone, c.tone) << c.text.toStdString();
        // The notice names its host by id even when the answer could not be read.
        EXPECT_EQ(n.hostId, QStringLiteral("h1"));
    }
    // Missing counts must not be read as zeros, so an empty object gives no answer at all, just
    // like empty input.
    EXPECT_FALSE(readLeaveAnswer("{}").has_value());
    EXPECT_FALSE(readLeaveAnswer("").has_value());
    // All three fields have different values here, which would expose a mix-up between the two
    // counts.
    EXPECT_EQ(readLeaveAnswer(R"({"workspacesStopped":1,"workspacesLeftRunning":2,)"
                              R"("agentReachable":false})"),
              (LeaveHostResponse{1, 2, false}));
}

TEST(HostsTextsTest, UpdateQuestionListsAtMostEightNames) {
    const AgentHost host = hostNamed("box");
    QList<Workspace> live;
    for (int i = 0; i < 12; ++i)
        live.append(workspace(QStringLiteral("w%1").arg(i), WorkspaceStatus::running));
    // Eight names, w0 to w7, are written out, and the rest is a number: 12 - 8 = 4.
    const QString twelve = HostsTexts::updateAnyway(host, 12, live).message;
    EXPECT_TRUE(twelve.startsWith("12 workspaces are still running on box.\n  · w0\n"));
    EXPECT_TRUE(twelve.contains("  · w7\n  · and 4 more\n\n"));
    EXPECT_FALSE(twelve.contains("w8"));

    const HostsConfirmation one = HostsTexts::updateAnyway(host, 1, live.mid(0, 1));
    EXPECT_EQ(one.title, "Update the agent on box?");
    EXPECT_EQ(one.message,
              "1 workspace is still running on box.\n  · w0\n\nThe agent restarts to apply the "
              "update, so that session ends — it does not reconnect. It reappears under "
              "Recovered workspaces, where Resume starts it again in the same folder. Nothing "
              "on disk is deleted.");
    // The remainder comes from the count passed in, not from the list: 3 running with 2 names
    // known leaves 1 more.
    EXPECT_TRUE(HostsTexts::updateAnyway(host, 3, live.mid(0, 2)).message.contains("and 1 more"));
    // More names than the count leaves no remainder, so the line is dropped instead of showing a
    // negative number.
    EXPECT_FALSE(HostsTexts::updateAnyway(host, 2, live.mid(0, 5)).message.contains("more"));
    // With a count of zero and no names, the question still warns but gives no number.
    EXPECT_TRUE(HostsTexts::updateAnyway(host, 0, {})
                    .message.startsWith("Workspaces are still running on box.\n\nThe agent "
                                        "restarts to apply the update, so "
                                        "those sessions end"));
}

TEST(HostsTextsTest, RemoveQuestionCountsWorkspaces) {
    const AgentHost host = hostNamed("box");
    const QString first =
        "box disappears from Varnu, and the agent has to be enrolled again to come back.";
    // Without workspaces the first sentence stands alone, with no blank paragraph after it.
    EXPECT_EQ(HostsTexts::removeHost(host, {}).message, first);
    // A completed workspace is counted as recorded, and nothing is said about running ones.
    EXPECT_EQ(HostsTexts::removeHost(host, {workspace("a", WorkspaceStatus::completed)}).message,
              first + "\n\n1 workspace is recorded on it.");
    // Running and idle both count as still running and failed doesn't, hence 2 of 3. The worktree
    // paragraph counts by mode and also arrives at 2.
    const QString three =
        HostsTexts::removeHost(host, {workspace("a", WorkspaceStatus::running, "worktree"),
                                      workspace("b", WorkspaceStatus::idle, "worktree"),
                                      workspace("c", WorkspaceStatus::failed)})
            .message;
    EXPECT_TRUE(three.contains("\n\n3 workspaces are recorded on it, 2 of them still running."));
    EXPECT_TRUE(three.contains("\n\n2 are worktree workspaces, and a worktree holds"));
}

TEST(HostsModelRulesTest, RefusedRootIsMatchedAsAWholePath) {
    auto refusal = [](QString detail) {
        return HostsFailure::api(APIError(400, "invalid_root", std::move(detail)));
    };
    // /srv comes first and is the beginning of /srv/data, so a search that took the first path
    // found in the text would blame the wrong folder.
    const std::vector<QString> submitted = {"/srv", "/srv/data", "/opt"};
    EXPECT_EQ(HostsModel::refusedRoot(refusal("/srv/data is not a directory"), submitted),
              QStringLiteral("/srv/data"));
    // The full stop after the path ends it and doesn't prevent the match.
    EXPECT_EQ(HostsModel::refusedRoot(refusal("refused: /opt."), submitted),
              QStringLiteral("/opt"));
    // Both /srv and /srv/data are the beginning of this path, but neither is the folder it names,
    // so no row may be marked.
    EXPECT_EQ(HostsModel::refusedRoot(refusal("/srv/database is too deep"), submitted),
              std::nullopt);
    // The detail holds a submitted path, but only the code invalid_root makes it a refusal of that
    // path.
    EXPECT_EQ(HostsModel::refusedRoot(HostsFailure::api(APIError(400, "other", "/opt")), submitted),
              std::nullopt);
}

TEST(HostsModelRulesTest, SortIsStableLocaleAwareAndCaseInsensitive) {
    AgentHost alpha = hostNamed("zzz", QStringLiteral("alpha"));
    AgentHost beta = hostNamed("Beta");
    // The nickname is set but empty, so this host is printed as ":h1" in the expected order.
    AgentHost empty = hostNamed("aaa", QStringLiteral(""));
    AgentHost web1 = hostNamed("web");
    // web and Web compare as equal, so their order can come only from the input; the ids make it
    // visible.
    web1.id = "first";
    AgentHost web2 = hostNamed("Web");
    web2.id = "second";
    const HostList out = HostsModel::sorted({web1, beta, alpha, web2, empty});
    QStringList order;
    for (const AgentHost& h : out)
        order << (h.nickname ? *h.nickname : h.hostname) + ":" + h.id;
    EXPECT_EQ(order, (QStringList{":h1", "alpha:h1", "Beta:h1", "web:first", "Web:second"}));
}

// Many hosts, names repeating in other cases: the order is the one a plain comparison sort
// of the case-folded names gives, equal names keeping the list's order, however the sort
// splits the work.
TEST(HostsModelRulesTest, ALargeListSortsAsAComparisonSortWould) {
    QList<AgentHost> many;
    for (int i = 0; i < 5000; ++i) {
        // The step 7919 shares no factor with 3000, so the first 3000 hosts get different numbers
        // and the other 2000 repeat earlier ones: hosts 0 and 3000 both get number 0. This gives
        // many equal names that stand far apart in the list.
        AgentHost h =
            hostNamed((i % 3 ? QStringLiteral("Machine-%1") : QStringLiteral("machine-%1"))
                          .arg((i * 7919) % 3000));
        h.id = QString::number(i);
        // Every seventh host is sorted by its nickname instead. With only 97 different numbers for
        // 715 hosts, these names repeat several times.
        if (i % 7 == 0)
            h.nickname = QStringLiteral("desk %1").arg(i % 97);
        many << h;
    }
    // Made with the default locale, as names are ordered by language rules and not by character
    // codes.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<AgentHost> expected = many;
    // It has to be the stable sort: std::sort may swap equal names, and the expected order would
    // then no longer be fixed.
    std::stable_sort(expected.begin(), expected.end(),
                     [&collator](const AgentHost& a, const AgentHost& b) {
                         return collator.compare(hostDisplayName(a).toCaseFolded(),
                                                 hostDisplayName(b).toCaseFolded()) < 0;
                     });
    QStringList expectedIds;
    for (const AgentHost& h : expected)
        expectedIds << h.id;
    const HostList sorted = HostsModel::sorted(many);
    QStringList ids;
    for (const AgentHost& h : sorted)
        ids << h.id;
    // Ids are compared because equal names would hide a swap between two hosts.
    EXPECT_EQ(ids, expectedIds);
}

}  // namespace
}  // namespace varnu
