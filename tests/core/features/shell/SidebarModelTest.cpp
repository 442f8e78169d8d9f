#include <gtest/gtest.h>

#include "features/shell/OverviewModel.h"
#include "features/shell/SidebarModel.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

using Qt::StringLiterals::operator""_s;
using test::ago;
using test::host;
using test::kNow;
using test::workspace;

// The ids of the workspaces the sidebar lists, in order.
QStringList listedIds(const SidebarModel& m) {
    QStringList listed;
    for (const auto& g : m.grouped()) {
        for (const Workspace* w : g.items)
            listed << w->id;
    }
    return listed;
}

TEST(SidebarModel, RecoverableRule) {
    struct Case {
        WorkspaceStatus status;
        std::optional<qint64> secondsAgo;
        bool recoverable;
    };
    const Case cases[] = {
        {WorkspaceStatus::failed, std::nullopt, true},
        {WorkspaceStatus::discarded, std::nullopt, true},
        {WorkspaceStatus::failed, 3 * 86400, true},
        {WorkspaceStatus::failed, 604799, true},
        {WorkspaceStatus::discarded, 604800, false},
        {WorkspaceStatus::failed, 8 * 86400, false},
        {WorkspaceStatus::failed, -3600, true},  // in the future: recent
        {WorkspaceStatus::completed, std::nullopt, false},
        {WorkspaceStatus::running, std::nullopt, false},
        {WorkspaceStatus::unknown, 10, false},
    };
    for (const Case& c : cases) {
        Workspace w = workspace("w", c.status);
        if (c.secondsAgo)
            w.lastActivity = ago(*c.secondsAgo);
        EXPECT_EQ(isRecoverable(w, kNow), c.recoverable)
            << int(c.status) << " " << c.secondsAgo.value_or(-1);
    }
}

TEST(SidebarModel, GroupsInOrderOfFirstAppearanceWithUnknownHosts) {
    QList<Workspace> ws{workspace("a1", WorkspaceStatus::running, "A"),
                        workspace("b1", WorkspaceStatus::idle, "B"),
                        workspace("a2", WorkspaceStatus::completed, "A"),
                        workspace("z1", WorkspaceStatus::running, "Z"),
                        workspace("failed-now", WorkspaceStatus::failed, "A")};
    HostList appHosts{host("B", "enrolling"), host("A", "offline")};
    AgentHost alpha = host("A", "online");
    alpha.nickname = "Alpha";
    HostList modelHosts{alpha};

    SidebarModel m{&ws, &appHosts, &modelHosts, true, {}, kNow};
    const QList<SidebarModel::HostGroup> groups = m.grouped();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].id, "A");
    EXPECT_EQ(groups[0].title, "Alpha");  // the hosts model wins over the app's hosts
    EXPECT_EQ(groups[0].status, "online");
    ASSERT_EQ(groups[0].items.size(), 2);  // the recoverable one is not listed
    EXPECT_EQ(groups[0].items[1]->id, "a2");
    EXPECT_EQ(groups[1].title, "B.local");
    EXPECT_EQ(hostGroupTag(groups[1].status), "ENROL");
    EXPECT_EQ(groups[2].title, "Z.local");
    EXPECT_EQ(groups[2].status, "offline");
    EXPECT_EQ(hostGroupTag(groups[2].status), "OFF");
    EXPECT_EQ(hostGroupHelp(groups[2]), "Z.local — offline");
    EXPECT_EQ(hostGroupTag("online"), std::nullopt);
    EXPECT_EQ(hostGroupTag("Online"), "OFF");

    ASSERT_EQ(m.recoverable().size(), 1);
    EXPECT_EQ(m.recoverable()[0]->id, "failed-now");
}

// A reload whose rows all stand where they stood keeps the groups made before, moved onto the
// new records: what it gives is what grouping the new list afresh gives, group titles read
// from the hosts as they are now, and every row reads its new record. Once a recovered row's
// week has run out it goes to its group, which only grouping afresh does.
TEST(SidebarModel, RegroupedRowsAreTheRowsGroupedAfresh) {
    QList<Workspace> earlier{workspace("a1", WorkspaceStatus::running, "A"),
                             workspace("z1", WorkspaceStatus::idle, "Z"),
                             workspace("a2", WorkspaceStatus::failed, "A"),
                             workspace("old", WorkspaceStatus::failed, "Z"),
                             workspace("b1", WorkspaceStatus::running, "B")};
    earlier[2].lastActivity = test::ago(604000);
    earlier[3].lastActivity = test::ago(700000);
    HostList hosts{host("A"), host("B")};
    const SidebarModel was{&earlier, &hosts, nullptr, false, {}, kNow};
    const SidebarModel::Grouping grouping = was.groupedAndRecoverable();

    QList<Workspace> now = earlier;
    for (Workspace& w : now)
        w.lastOutput = w.name = w.id + " again";
    AgentHost renamed = host("A");
    renamed.nickname = "Alpha";
    const HostList hostsNow{renamed, host("B", "offline")};
    // The ids of each group under its title and status, then the recovered rows; each row as
    // its record reads.
    const auto shown = [](const SidebarModel::Grouping& g) {
        QStringList out;
        for (const SidebarModel::HostGroup& group : g.first) {
            out << group.title + "|" + group.hostname + "|" + group.status;
            for (const Workspace* w : group.items)
                out << w->name;
        }
        out << "recovered";
        for (const Workspace* w : g.second)
            out << w->name;
        return out;
    };
    const SidebarModel moved{&now, &hostsNow, nullptr, false, {}, kNow.addSecs(500)};
    const std::optional<SidebarModel::Grouping> regrouped = moved.regrouped(grouping, earlier);
    ASSERT_TRUE(regrouped);
    EXPECT_EQ(shown(*regrouped), shown(moved.groupedAndRecoverable()));
    EXPECT_EQ(
        shown(*regrouped),
        (QStringList{"Alpha|A.local|online", "a1 again", "Z.local|Z.local|offline", "z1 again",
                     "old again", "B.local|B.local|offline", "b1 again", "recovered", "a2 again"}));

    const SidebarModel weekLater{&now, &hostsNow, nullptr, false, {}, kNow.addSecs(900)};
    EXPECT_FALSE(weekLater.regrouped(grouping, earlier)) << "a row past its week stayed recovered";
    const QList<Workspace> fewer = now.mid(0, 4);
    const SidebarModel shorter{&fewer, &hostsNow, nullptr, false, {}, kNow};
    EXPECT_FALSE(shorter.regrouped(grouping, earlier));
}

TEST(SidebarModel, FilterFromFourWorkspaces) {
    QList<Workspace> ws{workspace("api"), workspace("web"), workspace("docs"),
                        workspace("old", WorkspaceStatus::failed)};
    ws[0].branch = "feature/main-fix";
    ws[1].repositoryName = "frontend";
    ws[2].cliAgent = "gemini";
    ws[2].agentHostId = "h2";
    ws[2].agentHostHostname = "box.lan";
    AgentHost studio = host("h2");
    studio.nickname = "Studio";
    HostList hosts{studio};

    SidebarModel m{&ws, &hosts, nullptr, false, {}, kNow};
    EXPECT_TRUE(m.showsFilterField());

    struct Case {
        QString filter;
        QStringList listed;
    };
    const Case cases[] = {
        {"", {"api", "web", "docs"}},
        {"  \t ", {"api", "web", "docs"}},
        {"Main", {"api"}},         // branch, case folded, substring
        {"FRONT", {"web"}},        // repository name
        {"studio", {"docs"}},      // host nickname
        {"box.lan", {"docs"}},     // the workspace's own host name
        {"gem", {"docs"}},         // coding agent
        {"/home/dev/w", {"web"}},  // path
        {"old", {}},               // recoverable workspaces are never listed
        {"xyz", {}},
    };
    for (const Case& c : cases) {
        m.filter = c.filter;
        EXPECT_EQ(listedIds(m), c.listed) << c.filter.toStdString();
    }

    // "Nothing matches" only when nothing is recoverable either.
    m.filter = "xyz";
    EXPECT_EQ(m.nothingMatchesNote(m.grouped(), m.recoverable().size()), std::nullopt);
    ws.removeLast();
    EXPECT_FALSE(m.showsFilterField());
    EXPECT_EQ(m.nothingMatchesNote(m.grouped(), m.recoverable().size()),
              QString("Nothing matches “xyz”."));
    m.filter = "  ";
    EXPECT_EQ(m.nothingMatchesNote(m.grouped(), 0), std::nullopt);
}

// The filter lowers both sides (it does not fold case): accented and other non-ASCII names,
// ASCII punctuation beside the letters, matches at a field's end and hosts known twice. The
// dashboard's filter matches the same way over its own fields (no host nicknames).
TEST(SidebarModel, FilterLowersNonAsciiAndAsciiAlike) {
    QList<Workspace> ws;
    const QString names[] = {u"Ärger"_s,    u"straße"_s,    u"ſtudio"_s,   u"200 \u212A"_s,
                             u"ΟΔΥΣΣΕΥΣ"_s, u"user@Host"_s, u"Project-X"_s};
    for (const QString& name : names) {
        Workspace w = workspace(QString::number(ws.size() + 1));
        w.name = name;
        w.cliAgent = "cli";
        w.path = "/";
        ws << w;
    }
    ws[6].branch = "feature/x-END";
    ws << workspace("8", WorkspaceStatus::running, "hb")
       << workspace("9", WorkspaceStatus::running, "hm");
    AgentHost buro = host("hb");
    buro.nickname = u"Büro"_s;
    AgentHost beta = host("hm");
    beta.nickname = "Beta";
    HostList appHosts{buro, beta};
    AgentHost alpha = host("hm");
    alpha.nickname = "Alpha";  // the hosts model's entry wins
    HostList modelHosts{alpha};

    SidebarModel m{&ws, &appHosts, &modelHosts, true, {}, kNow};
    const OverviewModel dashboard{&ws, &appHosts, true, kNow};
    struct Case {
        QString filter;
        QStringList listed;
        std::optional<QStringList> onDashboard = std::nullopt;  // none: as listed
    };
    const Case cases[] = {
        {u"ä"_s, {"1"}},                    // accented, as typed
        {u"ÄRGER"_s, {"1"}},                // accented capitals lowered
        {u"straße"_s, {"2"}},               // sharp s, as typed
        {u"STRAẞE"_s, {"2"}},               // capital sharp s lowers to ß
        {"STRASSE", {}},                    // ß is not expanded
        {"s", {"2", "6"}},                  // plain s, not the long s
        {u"ſ"_s, {"3"}},                    // long s stays itself
        {"k", {"4"}},                       // the Kelvin sign lowers to k
        {u"ΟΔΥ"_s, {"5"}},                  // Greek capitals lowered
        {u"οδυ"_s, {"5"}},                  // Greek, as typed
        {"@h", {"6"}},                      // punctuation beside a capital
        {"`", {}},                          // one step from @ in ASCII, never its lowercase
        {"ECT-x", {"7"}},                   // mixed case within a name
        {"x-end", {"7"}},                   // the branch's very end
        {"x-endx", {}},                     // one past the end
        {u"büro"_s, {"8"}, QStringList{}},  // a non-ASCII host nickname
        {"alpha", {"9"}, QStringList{}},    // the hosts model's nickname
        {"beta", {}},                       // the app's nickname for the same host
        {"hm.LOCAL", {"9"}},                // the workspace's own host name
    };
    for (const Case& c : cases) {
        m.filter = c.filter;
        EXPECT_EQ(listedIds(m), c.listed) << c.filter.toStdString();
        for (const Workspace& w : ws)
            EXPECT_EQ(m.include(w), c.listed.contains(w.id)) << c.filter.toStdString();
        QStringList shown;
        for (const OverviewModel::Row& row : dashboard.rows(OverviewModel::Lens::all, c.filter))
            shown << row.workspace->id;
        shown.sort();
        EXPECT_EQ(shown, c.onDashboard.value_or(c.listed)) << c.filter.toStdString();
    }
}

TEST(SidebarModel, EmptyNoteOnlyAfterTheFirstLoad) {
    QList<Workspace> none;
    SidebarModel m{&none, nullptr, nullptr, false, {}, kNow};
    EXPECT_EQ(m.emptyNote(false), std::nullopt);
    EXPECT_EQ(m.emptyNote(true), QString("No workspaces yet. Spawn one to get going."));
}

TEST(SidebarModel, AgentsCountsAndAttention) {
    HostList appHosts{host("a", "online"), host("b", "Online"), host("c", "online ")};
    HostList modelHosts{host("a", "offline")};
    QList<Workspace> ws{workspace("w")};
    SidebarModel m{&ws, &appHosts, &modelHosts, false, {}, kNow};

    // Before the hosts model loads: no agent count, but online count uses the app's hosts.
    EXPECT_EQ(m.agentCount(), std::nullopt);
    EXPECT_EQ(m.onlineAgentCount(), 1);
    EXPECT_TRUE(newWorkspaceRow(m.onlineAgentCount()).enabled);
    EXPECT_FALSE(m.agentAttention());
    EXPECT_FALSE(m.workspaceAttention());

    m.hostsLoaded = true;
    EXPECT_EQ(m.agentCount(), 1);
    EXPECT_EQ(m.onlineAgentCount(), 0);
    const NavRowText row = newWorkspaceRow(0);
    EXPECT_FALSE(row.enabled);
    EXPECT_EQ(row.trailing, std::nullopt);
    EXPECT_EQ(row.help, "No agent is online. Connect one before starting a workspace.");
    EXPECT_EQ(newWorkspaceRow(2).trailing, "Ctrl+Shift+N");

    struct Case {
        std::optional<bool> update;
        std::optional<bool> unsupported;
        std::optional<QString> phase;
        bool attention;
    };
    const Case cases[] = {{std::nullopt, std::nullopt, std::nullopt, false},
                          {true, std::nullopt, std::nullopt, true},
                          {false, true, std::nullopt, true},
                          {false, false, QString("failed"), true},
                          {false, false, QString("Failed"), false},
                          {false, false, QString("downloading"), false}};
    for (const Case& c : cases) {
        AgentHost a = host("a", "offline");
        a.updateAvailable = c.update;
        a.unsupported = c.unsupported;
        a.lastUpgradePhase = c.phase;
        modelHosts = {a};
        EXPECT_EQ(m.agentAttention(), c.attention);
    }
    ws[0].needsAttention = true;
    EXPECT_TRUE(m.workspaceAttention());
}

TEST(SidebarModel, RailAndRowTexts) {
    EXPECT_TRUE(showsCollapsedRail(true, VarnuTab::overview()));
    EXPECT_FALSE(showsCollapsedRail(true, VarnuTab::settings()));
    EXPECT_FALSE(showsCollapsedRail(false, VarnuTab::news()));

    EXPECT_EQ(newsRow(0, 0), (NavRowText{"News", std::nullopt, "Product announcements", true}));
    EXPECT_EQ(newsRow(3, 1), (NavRowText{"News", QString("4"), "4 unread announcements", true}));
    EXPECT_EQ(newsRow(0, 1).help, "1 unread announcements");
}

}  // namespace
}  // namespace varnu
