/*
 * Follows a submit from the filled-in form to the requests it sends and the result it leaves. The
 * model looks for the picked folder among the repositories it knows on the chosen host, registers
 * the folder if needed, and then spawns a workspace in that repository. Failures are scripted
 * under the request's text, such as "spawn repo-1", and have to be set before the submit that
 * should meet them. The tests then compare the order in calls->sent, the recorded request bodies,
 * and the model's created, failure and notice values.
 */
#include "NewWorkspaceFixture.h"
#include "features/new_workspace/NewWorkspaceModel.h"

namespace varnu {
namespace {

using test::nwHost;
using test::nwRepository;
using Source = NewWorkspaceModel::Source;

class NewWorkspaceSubmissionTest : public test::NewWorkspaceFixture {};

TEST_F(NewWorkspaceSubmissionTest, RegistersAnUnknownFolderThenSpawnsInIt) {
    readyToSubmit("/home/dev/app");
    // The name is trimmed once and used twice, for the registered repository and for the
    // workspace.
    model->setName("  My app ");
    model->setBranch("feature");  // a plain folder: neither branch nor mode is sent
    model->setMode(WorkspaceMode::worktree);
    submit(false);
    ASSERT_TRUE(model->created());
    EXPECT_FALSE(model->failure());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(calls->sent, QStringList({"register h1 /home/dev/app", "spawn repo-1"}));
    ASSERT_EQ(calls->registered.size(), 1u);
    EXPECT_EQ(calls->registered[0].name, "My app");
    EXPECT_EQ(calls->registered[0].mode, "use");
    EXPECT_FALSE(calls->registered[0].remoteUrl);
    ASSERT_EQ(calls->spawned.size(), 1u);
    const SpawnWorkspaceRequest& r = calls->spawned[0];
    EXPECT_EQ(r.cliAgent, "claude-code");
    EXPECT_EQ(r.name, "My app");
    EXPECT_FALSE(r.branch);
    EXPECT_FALSE(r.mode);
    EXPECT_EQ(r.e2e, false);  // always in the body
    EXPECT_FALSE(r.cliArgs);
    EXPECT_FALSE(r.cursorApiKey);
    EXPECT_FALSE(r.hooksEnabled);
    // With no pinned theme, the false passed to submit picks light.
    EXPECT_EQ(r.terminalTheme, "light");
    // The new repository joins the model's own list, which lets a later submit for the same folder
    // skip registration.
    EXPECT_EQ(model->repositories().size(), 1u);
}

TEST_F(NewWorkspaceSubmissionTest, AKnownGitRepositorySendsBranchModeAndArguments) {
    calls->repos = {nwRepository("r9", "h1", "/srv/git", true)};
    // The repositories must be loaded before the submit: r9 matches both host and path, so no
    // register request is sent.
    auto loading = test::startTask(model->loadRepositories());
    settle();
    readyToSubmit("/srv/git", true);
    model->setBranch("  main ");
    model->setMode(WorkspaceMode::worktree);
    model->setRawArgs("--max-turns 3");
    model->setCliAgent(CLIAgent::cursor);
    // An override of nothing but whitespace counts as no override, even with cursor chosen, and
    // the field is left out of the body.
    model->setCursorKeyOverride(" \n");
    // The pinned "light" overrides the dark appearance passed as the first argument.
    submit(true, "light");
    EXPECT_EQ(calls->sent, QStringList({"repositories", "spawn r9"}));
    const SpawnWorkspaceRequest& r = calls->spawned.at(0);
    EXPECT_EQ(r.branch, "main");
    EXPECT_EQ(r.mode, "worktree");
    EXPECT_EQ(r.cliArgs, std::vector<QString>({"--max-turns", "3"}));
    EXPECT_FALSE(r.cursorApiKey);  // blank after the trim
    EXPECT_EQ(r.terminalTheme, "light");
}

TEST_F(NewWorkspaceSubmissionTest, TheCursorKeyGoesTrimmedAndOnlyWithCursor) {
    readyToSubmit();
    // The override stays in the model whichever agent is chosen. The first submit runs with the
    // default agent and leaves it out; the second runs with cursor and sends it without the line
    // breaks and spaces.
    model->setCursorKeyOverride("\n key-1 \n");
    submit();
    EXPECT_FALSE(calls->spawned.at(0).cursorApiKey);
    model->setCliAgent(CLIAgent::cursor);
    submit();
    EXPECT_EQ(calls->spawned.at(1).cursorApiKey, "key-1");
}

TEST_F(NewWorkspaceSubmissionTest, TerminalTheme) {
    struct Case {
        std::optional<QString> pinned;
        bool isDark;
        const char* expected;
    };
    // Only an exact "light" or "dark" pin overrides the appearance. No pin, "auto" and an unknown
    // word all follow isDark.
    for (const Case& c : {Case{std::nullopt, true, "dark"}, Case{"auto", false, "light"},
                          Case{"auto", true, "dark"}, Case{"light", true, "light"},
                          Case{"dark", false, "dark"}, Case{"nonsense", true, "dark"}})
        EXPECT_EQ(NewWorkspaceModel::terminalTheme(c.pinned, c.isDark), c.expected)
            << c.pinned.value_or("none").toStdString();
}

TEST_F(NewWorkspaceSubmissionTest, NothingIsSentWhileBusyOrBlocked) {
    readyToSubmit();
    // This failure is used up by the first submit, so the later registration of the same folder
    // succeeds.
    calls->fail("register h1 /home/dev/app", APIError(404, "not_found"));
    submit();
    ASSERT_TRUE(model->failure());
    const NewWorkspaceFailure earlier = *model->failure();
    // At 81 characters the name is too long to submit. The attempt ends before sending anything
    // and must not clear the earlier failure.
    model->setName(QString(81, u'n'));
    submit();
    EXPECT_EQ(model->failure(), earlier);  // blocked: the failure stays
    model->setName({});
    auto first = test::startTask(model->submit(true, std::nullopt));
    // The first submit is still waiting for its answer, so this one returns at once, without the
    // clock moving. That leaves two register requests in the whole test, the refused one and the
    // one from the first task, and a single spawn.
    auto second = test::startTask(model->submit(true, std::nullopt));
    EXPECT_TRUE(second->done);
    EXPECT_TRUE(model->busy());
    settle();
    EXPECT_EQ(calls->sent.count("register h1 /home/dev/app"), 2);
    EXPECT_EQ(calls->spawned.size(), 1u);
}

// A folder's repository is looked up on the chosen host only, even by its id: a recent
// project's repository on another host is never where this workspace is spawned.
TEST_F(NewWorkspaceSubmissionTest, ARepositoryOfAnotherHostIsNeverUsed) {
    calls->repos = {nwRepository("r-other", "h2", "/srv/app", true)};
    auto loading = test::startTask(model->loadRepositories());
    settle();
    syncHosts({nwHost("h1", "a"), nwHost("h2", "b")});
    // Both the path and the given repository id match r-other, but that entry is on h2 while h1 is
    // chosen, so the folder is registered anew on h1.
    model->pick(PickedFolder{"/srv/app", true, std::nullopt, QStringLiteral("r-other")});
    ASSERT_EQ(model->hostId(), "h1");
    submit();
    // Skips the first entry, which is the repository load made above.
    EXPECT_EQ(calls->sent.mid(1), QStringList({"register h1 /srv/app", "spawn repo-2"}));
    EXPECT_EQ(calls->spawned.at(0).repositoryId, "repo-2");
}

TEST_F(NewWorkspaceSubmissionTest, AlreadyRegisteredReloadsAndMatchesOnTheHost) {
    syncHosts({nwHost("h1", "a")});
    model->select(Source::clone);
    model->pick(PickedFolder{"/srv/new", false, true, std::nullopt});
    model->setRemoteURL(" https://git.example/org/new.git ");
    model->setGitPat("  ");
    // This refusal is not final: the model reloads the repositories and looks for the folder there
    // before it gives up.
    calls->fail("register h1 /srv/new", APIError(409, "repo_already_registered"));
    // Both entries have the right path and the one on h2 comes first, so a match on the path alone
    // would spawn in r-b.
    calls->repos = {nwRepository("r-b", "h2", "/srv/new", true),
                    nwRepository("r-a", "h1", "/srv/new", true)};
    submit();
    EXPECT_FALSE(model->failure());
    EXPECT_EQ(calls->sent, QStringList({"register h1 /srv/new", "repositories", "spawn r-a"}));
    // The refused attempt does not count as a registration, and the model does not try a second
    // one.
    EXPECT_EQ(calls->registered.size(), 0u);

    // Not listed after the reload: the refusal itself is the failure.
    calls->repos.clear();
    // With clone as the source the folder is registered again although the first reload listed it
    // as r-a, so this refusal is reached. The second reload comes back empty and gives no match to
    // go on with.
    calls->fail("register h1 /srv/new", APIError(409, "repo_already_registered"));
    submit();
    ASSERT_TRUE(model->failure());
    EXPECT_TRUE(model->failure()->text.startsWith("That folder is already registered"));
}

TEST_F(NewWorkspaceSubmissionTest, CloneRegistrationBody) {
    syncHosts({nwHost("h1", "a")});
    model->select(Source::clone);
    model->pick(PickedFolder{"/srv/empty", false, true, std::nullopt});
    model->setRemoteURL(" git@github.com:org/tool.git\t");
    model->setGitPat(" tok ");
    submit();
    ASSERT_EQ(calls->registered.size(), 1u);
    const RegisterRepositoryRequest& r = calls->registered[0];
    EXPECT_EQ(r.mode, "clone");
    // With no name typed, the name comes from the remote address and not from the folder, which
    // would give "empty".
    EXPECT_EQ(r.name, "tool");
    EXPECT_EQ(r.remoteUrl, "git@github.com:org/tool.git");
    EXPECT_EQ(r.gitPat, "tok");
    EXPECT_FALSE(r.projectId);
}

TEST_F(NewWorkspaceSubmissionTest, RegistrationNames) {
    // The name is what follows the last slash or colon, with a trailing slash ignored and a final
    // ".git" removed. The suffix must be lower case, so repo.GIT stays whole, and a blank address
    // gives an empty name.
    EXPECT_EQ(NewWorkspaceModel::repositoryName("https://h/org/repo.git"), "repo");
    EXPECT_EQ(NewWorkspaceModel::repositoryName("git@host:org/repo"), "repo");
    EXPECT_EQ(NewWorkspaceModel::repositoryName("git@host:repo.git"), "repo");
    EXPECT_EQ(NewWorkspaceModel::repositoryName("https://h/org/repo/"), "repo");
    EXPECT_EQ(NewWorkspaceModel::repositoryName("https://h/org/repo.GIT"), "repo.GIT");
    EXPECT_EQ(NewWorkspaceModel::repositoryName("   "), "");
    syncHosts({nwHost("h1", "a")});
    // The root folder has no last part to use as a name, so a fixed word stands in.
    EXPECT_EQ(model->registrationLabel({"/", false, {}, {}}), "project");
    EXPECT_EQ(model->registrationLabel({"/srv/code/app/", false, {}, {}}), "app");
    // A typed name goes before the folder's own, and the label is cut to 80 characters here,
    // whereas submit turns an overlong name away.
    model->setName(QString(100, u'x'));
    EXPECT_EQ(model->registrationLabel({"/srv/app", false, {}, {}}), QString(80, u'x'));
}

TEST_F(NewWorkspaceSubmissionTest, ATimedOutSpawnLeavesAFailedRowAndAsksForAReload) {
    readyToSubmit();
    // Registration succeeds and only the spawn times out. The server may have kept a failed
    // workspace, hence the flag on the failure and the raised generation, which signals that the
    // workspace list is out of date.
    calls->fail("spawn repo-1", APIError(504, "timeout"));
    submit();
    ASSERT_TRUE(model->failure());
    EXPECT_TRUE(model->failure()->leftFailedRow);
    EXPECT_EQ(model->staleListGeneration(), 1);
    // The retry finds the folder registered by the failed attempt.
    submit();
    EXPECT_EQ(calls->sent.count("register h1 /home/dev/app"), 1);
    EXPECT_TRUE(model->created());
}

// No answer to the spawn is not "nothing was created": the request may have got through.
TEST_F(NewWorkspaceSubmissionTest, UnansweredSpawnLooksForTheWorkspaceBeforeSayingSo) {
    readyToSubmit();
    calls->fail("spawn repo-1", APIError(0, "transport", "reset"));
    auto attempt = test::startTask(model->submit(true, std::nullopt));
    // One second lets the registration answer and leaves the spawn waiting. The workspace has to
    // be added in this gap, so that it is new when the model looks for it after the lost answer; a
    // full settle would come too late.
    clock.advance(std::chrono::seconds(1));  // registered; the spawn is out
    Workspace appeared;
    appeared.id = "w-made";
    appeared.repositoryId = "repo-1";
    calls->workspaceList.append(appeared);
    settle();
    EXPECT_TRUE(calls->sent.contains("workspaces"));
    ASSERT_TRUE(model->created());
    EXPECT_EQ(model->created()->id, "w-made");
    EXPECT_FALSE(model->failure());

    // Nothing new in that repository: then nothing was created.
    calls->fail("spawn repo-1", APIError(0, "transport", "reset"));
    // w-made is still in the fake's list but must not pass for the result of this attempt. The
    // submit fails, and the workspace created earlier stays in place.
    submit();
    ASSERT_TRUE(model->failure());
    EXPECT_TRUE(model->failure()->text.startsWith("Can't reach Varnu"));
    EXPECT_EQ(model->created()->id, "w-made");
}

TEST_F(NewWorkspaceSubmissionTest, AWorkspaceStartedWithoutAskedForEncryptionIsReported) {
    readyToSubmit();
    model->setE2E(true);
    submit();
    EXPECT_FALSE(model->createdNotice());
    // From here the fake starts workspaces without the encryption asked for. The submit still
    // counts as created, and the difference is told in a notice that names the host.
    calls->spawnHonoursE2E = false;
    model->setName("second");
    submit();
    ASSERT_TRUE(model->createdNotice());
    EXPECT_TRUE(
        model->createdNotice()->startsWith("devbox started this workspace without "
                                           "encryption"));
}

TEST_F(NewWorkspaceSubmissionTest, AnUnreadableRegistrationIsReportedAsSuch) {
    readyToSubmit();
    // The reply arrives but cannot be decoded, so it is reported as a failed registration. No
    // spawn was tried, which is why the generation stays at 0.
    calls->failNext["register h1 /home/dev/app"]
        << std::make_exception_ptr(DecodeError("repository.id", "expected a string"));
    submit();
    ASSERT_TRUE(model->failure());
    EXPECT_TRUE(model->failure()->text.startsWith("Couldn't register that folder: "));
    EXPECT_EQ(model->staleListGeneration(), 0);
}

}  // namespace
}  // namespace varnu
