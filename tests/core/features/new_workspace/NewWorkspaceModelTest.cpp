/*
 * Checks the state of the new-workspace form before anything is submitted: which host and folder
 * it holds, what it loads about a host, and which command-line arguments it builds. Hosts come in
 * through syncHosts, choices through the model's setters, and requests go to the shared fake,
 * whose answers wait for the manual clock. A test therefore fills the fake first, starts a load
 * with startTask, calls settle and then reads the model and calls->sent. Until settle runs the
 * answers are still out, which some tests use to change or destroy the model halfway.
 */
#include <QSignalSpy>

#include "NewWorkspaceFixture.h"
#include "features/new_workspace/NewWorkspaceModel.h"

namespace varnu {
namespace {

using test::nwHost;
using test::nwRepository;
using Source = NewWorkspaceModel::Source;

// GoogleTest builds a new fixture object for each test, so hosts, recorded requests and clock time
// do not carry over from one test to the next.
class NewWorkspaceModelTest : public test::NewWorkspaceFixture {};

// --- hosts -------------------------------------------------------------------------------

TEST_F(NewWorkspaceModelTest, HostsSortOnlineFirstThenAsAFileBrowserOrdersNames) {
    // The nickname takes the place of the hostname in the sort: by "zzz" this host would come last
    // of those online, by "Beta" it lands between ALPHA and host2.
    AgentHost nicknamed = nwHost("h5", "zzz");
    nicknamed.nickname = QStringLiteral("Beta");
    // Digits compare as numbers, so host2 comes before host10, and offline-a comes last in spite
    // of its name because being online is compared first.
    syncHosts({nwHost("h1", "host10"), nwHost("h2", "offline-a", "offline"), nwHost("h3", "host2"),
               nicknamed, nwHost("h4", "alpha"), nwHost("h6", "ALPHA")});
    QStringList order;
    for (const AgentHost& h : model->sortedHosts())
        order << h.id;
    // alpha and ALPHA compare equal and keep their list order.
    EXPECT_EQ(order, QStringList({"h4", "h6", "h5", "h3", "h1", "h2"}));
}

TEST_F(NewWorkspaceModelTest, SyncKeepsOrChoosesTheHost) {
    struct Case {
        const char* name;
        QString preset;
        QList<AgentHost> hosts;
        QString chosen;
    };
    // A preset survives if its host is listed, even offline. Otherwise an online host wins, and
    // failing that the first in sorted order: in the last case "a" (h1) beats "b" (h2) although h2
    // is listed first, and "enrolling" does not count as online.
    const std::vector<Case> cases = {
        {"no hosts", "", {}, ""},
        {"preset listed and offline stays",
         "h2",
         {nwHost("h1", "a"), nwHost("h2", "b", "offline")},
         "h2"},
        {"preset not listed: first online",
         "gone",
         {nwHost("h2", "b", "offline"), nwHost("h3", "c"), nwHost("h1", "d")},
         "h3"},
        {"every host offline: first in order",
         "",
         {nwHost("h2", "b", "offline"), nwHost("h1", "a", "enrolling")},
         "h1"},
    };
    for (const Case& c : cases) {
        // The preset and the didSync flag live in the model, so each case needs a new one; the
        // fake can be shared.
        model = std::make_unique<NewWorkspaceModel>(calls);
        model->presetHost(c.preset);
        syncHosts(c.hosts);
        EXPECT_EQ(model->hostId(), c.chosen) << c.name;
        EXPECT_TRUE(model->didSync()) << c.name;
    }
    // With no host to name, the display name falls back to a general wording instead of an empty
    // string.
    model = std::make_unique<NewWorkspaceModel>(calls);
    syncHosts({});
    EXPECT_EQ(model->hostDisplayName(), "this agent");
}

// A folder belongs to the host it was picked on: when that host leaves the list and the
// form moves to another, the folder (and any failure about it) goes too.
TEST_F(NewWorkspaceModelTest, AHostThatLeavesTheListTakesItsFolderAlong) {
    syncHosts({nwHost("h1", "a"), nwHost("h2", "b")});
    // The host has to be chosen before the folder is picked, since the folder is tied to the host
    // chosen at that moment.
    model->selectHost("h2");
    model->pick(PickedFolder{"/srv/b", true, false, std::nullopt});
    // Going offline is not leaving: h2 is still listed, so the choice and its folder must outlast
    // this sync.
    syncHosts({nwHost("h1", "a"), nwHost("h2", "b", "offline")});
    EXPECT_EQ(model->hostId(), "h2");
    ASSERT_TRUE(model->picked());  // the same host stays, with its folder
    syncHosts({nwHost("h1", "a")});
    EXPECT_EQ(model->hostId(), "h1");
    EXPECT_FALSE(model->picked());
}

TEST_F(NewWorkspaceModelTest, ChoosingTheSameHostKeepsTheFolderAndLoadsNothing) {
    syncHosts({nwHost("h1", "a")});
    model->pick(PickedFolder{"/x", false, true, std::nullopt});
    model->selectHost("h1");
    // Gives a request started by selectHost time to show up; the empty list below then proves that
    // neither the sync nor the repeated choice sent one.
    settle();
    EXPECT_TRUE(model->picked());
    EXPECT_TRUE(calls->sent.isEmpty());
}

TEST_F(NewWorkspaceModelTest, SourcesAndFoldersForceDirectModeWhereWorktreeCannotApply) {
    syncHosts({nwHost("h1", "a")});
    model->setMode(WorkspaceMode::worktree);
    model->pick(PickedFolder{"/git", true, false, std::nullopt});
    EXPECT_EQ(model->mode(), WorkspaceMode::worktree);
    // Changing the source drops the picked folder but leaves the mode alone. The mode falls back
    // to direct later, when a folder without git is picked.
    model->select(Source::clone);
    EXPECT_EQ(model->mode(), WorkspaceMode::worktree);
    EXPECT_FALSE(model->picked());
    model->pick(PickedFolder{"/plain", false, false, std::nullopt});
    EXPECT_EQ(model->mode(), WorkspaceMode::direct);
    model->setMode(WorkspaceMode::worktree);
    // A new folder has no git history to branch a worktree from, so this source alone forces
    // direct mode, before any folder is picked.
    model->select(Source::newFolder);
    EXPECT_EQ(model->mode(), WorkspaceMode::direct);
}

TEST_F(NewWorkspaceModelTest, RecentProjectsOfListedHostsAtMostEight) {
    // Every third project sits on an unlisted host. Filtering comes before the limit of eight: 1,
    // 2, 4, 5, 7, 8, 10 and 11 remain, hence /p1 to /p11. Cutting to eight first would leave only
    // five.
    for (int i = 0; i < 15; ++i)
        calls->recents.push_back(RecentProject{i % 3 == 0 ? "gone" : "h1", "a",
                                               QStringLiteral("/p%1").arg(i), "p", true,
                                               std::nullopt, false, std::nullopt});
    auto loading = test::startTask(model->loadRecents());
    settle();
    // The projects have been loaded but no host is listed yet, so none qualifies; the sync below
    // reveals them without a second load.
    EXPECT_TRUE(model->recentProjects().empty());  // before the first sync
    syncHosts({nwHost("h1", "a")});
    const auto shown = model->recentProjects();
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front().path, "/p1");
    EXPECT_EQ(shown.back().path, "/p11");
}

// --- what a host offers ------------------------------------------------------------------

HostCLIsResponse scan(std::vector<std::pair<QString, bool>> agents) {
    HostCLIsResponse r;
    // The scan time is what makes the reply count as an answer; a reply without one is treated as
    // if the host had said nothing.
    r.scannedAt = QDateTime::currentDateTimeUtc();
    for (const auto& [id, usable] : agents) {
        HostCLI cli;
        cli.id = id;
        // Found is true throughout, so the cases differ only in whether the agent can be started.
        cli.found = true;
        cli.spawnable = usable;
        r.clis.push_back(cli);
    }
    return r;
}

TEST_F(NewWorkspaceModelTest, AScanMovesOffAnAgentTheHostCannotStart) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, bool>> agents;
        CLIAgent expected;
    };
    // A new model starts on claudeCode. It moves only if the scan lists that agent as unusable and
    // offers another, and the model's own order decides which: codex wins although gemini is
    // listed before it. With nothing usable, or claude-code not mentioned, the choice stays.
    const std::vector<Case> cases = {
        {"first usable in order",
         {{"claude-code", false}, {"gemini", true}, {"codex", true}},
         CLIAgent::codex},
        {"only gemini", {{"claude-code", false}, {"gemini", true}}, CLIAgent::gemini},
        {"none usable", {{"claude-code", false}, {"codex", false}}, CLIAgent::claudeCode},
        {"chosen agent not listed", {{"codex", false}}, CLIAgent::claudeCode},
    };
    for (const Case& c : cases) {
        calls->clis["h1"] = scan(c.agents);
        model = std::make_unique<NewWorkspaceModel>(calls);
        syncHosts({nwHost("h1", "a")});
        auto loading = test::startTask(model->loadHostExtras());
        settle();
        EXPECT_EQ(model->cliAgent(), c.expected) << c.name;
        // Wherever claude-code comes first in a case it is marked unusable, so the first entry
        // tells whether it should be reported unavailable; an agent the scan does not mention is
        // not.
        EXPECT_EQ(model->cliUnavailable(CLIAgent::claudeCode),
                  c.agents.front().first == "claude-code")
            << c.name;
    }
}

TEST_F(NewWorkspaceModelTest, HostExtrasAreAskedOncePerHostAndUnusableAnswersAgain) {
    calls->clis["h1"] = scan({{"claude-code", true}});
    calls->keys["h1"] = HostPubkeyResponse{"h1", "ed", QStringLiteral("x"), std::nullopt};
    HostCLIsResponse neverScanned;  // no scan time: says nothing
    calls->clis["h2"] = neverScanned;
    syncHosts({nwHost("h1", "a"), nwHost("h2", "b")});
    auto first = test::startTask(model->loadHostExtras());
    settle();
    // Choosing another host starts its requests by itself, with no further call to loadHostExtras.
    model->selectHost("h2");
    settle();
    model->selectHost("h1");
    settle();
    model->selectHost("h2");
    settle();
    EXPECT_EQ(calls->sent.count("clis h1"), 1);
    EXPECT_EQ(calls->sent.count("pubkey h1"), 1);
    EXPECT_EQ(calls->sent.count("roots h1"), 1);
    EXPECT_EQ(calls->sent.count("clis h2"), 2);    // nothing usable: asked again
    EXPECT_EQ(calls->sent.count("pubkey h2"), 2);  // failed: asked again
    EXPECT_EQ(calls->sent.count("roots h2"), 1);   // an empty list is an answer
    EXPECT_TRUE(model->hostE2ECapable().value("h1"));
    EXPECT_FALSE(model->hostE2ECapable().contains("h2"));
    // The chosen host is h2, which has no usable scan, so codex is not ruled out.
    EXPECT_FALSE(model->cliUnavailable(CLIAgent::codex));
}

TEST_F(NewWorkspaceModelTest, AnAnswerForAnotherHostFillsThatHostsEntries) {
    calls->keys["h1"] = HostPubkeyResponse{"h1", "ed", std::nullopt, std::nullopt};
    syncHosts({nwHost("h1", "a"), nwHost("h2", "b")});
    auto loading = test::startTask(model->loadHostExtras());
    model->selectHost("h2");  // while h1's requests are out
    settle();
    // The default of true makes a missing entry fail here: h1 must have a stored false, taken from
    // its reply without a key, although h2 was chosen when it arrived.
    EXPECT_EQ(model->hostE2ECapable().value("h1", true), false);
    EXPECT_FALSE(model->hostE2ECapable().contains("h2"));
}

TEST_F(NewWorkspaceModelTest, TheSavedCursorKeyIsAskedForOnceAtMost) {
    calls->cursor = CursorApiKeyStatus{true, QStringLiteral("…abcd")};
    auto a = test::startTask(model->loadCursorKeyIfNeeded());
    model->setCliAgent(CLIAgent::cursor);
    // The single request ends in this failure. It is not repeated when cursor is chosen again, and
    // the key stays unsaved although the fake holds a saved status.
    calls->failNext["cursor"] << std::make_exception_ptr(APIError(0, "transport"));
    auto b = test::startTask(model->loadCursorKeyIfNeeded());
    settle();
    model->setCliAgent(CLIAgent::codex);
    model->setCliAgent(CLIAgent::cursor);
    auto c = test::startTask(model->loadCursorKeyIfNeeded());
    settle();
    EXPECT_EQ(calls->sent.count("cursor"), 1);
    EXPECT_FALSE(model->cursorKeySaved());
}

TEST_F(NewWorkspaceModelTest, ModelGoneWhileALoadIsOutDropsTheAnswer) {
    syncHosts({nwHost("h1", "a")});
    auto loading = test::startTask(model->load());
    // The fixture still owns the fake, so the two requests can answer; the load must then finish
    // without touching the model or sending anything more.
    model.reset();
    settle();
    EXPECT_TRUE(loading->done);
    EXPECT_EQ(calls->sent, QStringList({"recent", "repositories"}));
}

// --- flags -------------------------------------------------------------------------------

TEST_F(NewWorkspaceModelTest, FlagsResolveInCatalogueOrderAndEachAgentKeepsItsOwn) {
    // The indexes below rely on the catalogue's order. Flag 5 is switched on before flag 0 to show
    // that the output follows the catalogue, not the order of the calls.
    const auto& claude = CLIFlagCatalogue::flags(CLIAgent::claudeCode);
    model->setFlagOn(claude[5], true);  // --verbose
    // A flag that needs a value is left out while the value is blank, so --model does not appear
    // until it is filled in.
    model->setFlagOn(claude[0], true);  // --model, still blank
    EXPECT_EQ(model->resolvedCLIArgs(), QStringList({"--verbose"}));
    model->setFlagValue(claude[0], "  opus  ");
    model->setFlagOn(claude[1], true);  // --permission-mode, its menu untouched
    // Raw arguments are split and appended after the flags without removing duplicates, which is
    // why --verbose appears twice.
    model->setRawArgs("--max-turns 30 --verbose");
    EXPECT_EQ(model->resolvedCLIArgs(),
              QStringList({"--model", "opus", "--permission-mode", "default", "--verbose",
                           "--max-turns", "30", "--verbose"}));
    EXPECT_EQ(model->commandPreview(),
              "claude --model opus --permission-mode default --verbose --max-turns 30 --verbose");

    model->setFlagOn(claude[0], false);
    // Flags belong to one agent but the raw arguments are shared, so after the switch only the raw
    // ones remain.
    model->setCliAgent(CLIAgent::codex);
    EXPECT_EQ(model->resolvedCLIArgs(), QStringList({"--max-turns", "30", "--verbose"}));
    model->setCliAgent(CLIAgent::claudeCode);
    model->setFlagOn(claude[0], true);
    EXPECT_EQ(model->value(claude[0]), "  opus  ");  // kept while off

    model->setCliAgent(CLIAgent::stub);
    // The unclosed quote drops the word it began, leaving only x; the dash stands where the stub
    // agent has no command to show.
    model->setRawArgs("x \"y");
    EXPECT_EQ(model->commandPreview(), QString::fromUtf8("\u2014 x"));
}

}  // namespace
}  // namespace varnu
