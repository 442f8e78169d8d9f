/*
 * Checks the rules that stop a new workspace from being started and the notices that warn about
 * it. Tests set up a NewWorkspaceModel by syncing hosts and live workspaces, picking a folder and
 * filling in fields, then read blockingReason() or a notice. Of several broken rules
 * blockingReason() gives one, the first in a fixed order, while the host, collision, encryption
 * and Cursor notices are asked for separately. Knowledge that has to be loaded, such as keys and
 * recent projects, comes from the fixture's fake calls and needs settle() to arrive.
 */
#include "NewWorkspaceFixture.h"
#include "features/new_workspace/NewWorkspaceModel.h"

namespace varnu {
namespace {

using test::nwHost;
using Source = NewWorkspaceModel::Source;

class NewWorkspaceChecksTest : public test::NewWorkspaceFixture {};

// The default status counts as live; failed does not. The id is taken from path before path is
// moved away.
Workspace liveAt(QString hostId, QString path, WorkspaceStatus status = WorkspaceStatus::idle) {
    Workspace w;
    w.id = "w-" + path;
    w.agentHostId = std::move(hostId);
    w.path = std::move(path);
    w.status = status;
    return w;
}

// Each case breaks one rule on top of a form that breaks every later one too, so the table
// also shows the order the rules are checked in.
TEST_F(NewWorkspaceChecksTest, BlockingReasonsInOrder) {
    const QString arg257 = QString(257, u'a');
    struct Case {
        const char* name;
        std::function<void(NewWorkspaceModel&)> setUp;
        std::optional<QString> reason;
    };
    const std::vector<Case> cases = {
        {"not synced yet: an empty list does not block",
         [](NewWorkspaceModel& m) {
             // Without a sync() the model cannot tell no hosts from hosts not heard of yet, so
             // nothing is blocked.
             m.pick({"/x", false, false, {}});
         },
         std::nullopt},
        {"no hosts",
         [](NewWorkspaceModel& m) {
             // The same empty host list, now synced, is a known fact and blocks. Nothing is picked
             // either, but the missing host is named first.
             m.sync({}, {}, {});
             m.select(Source::clone);
         },
         "There's no agent to start it on."},
        {"nothing picked",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.setName(QString(81, u'n'));
         },
         "Pick a folder."},
        {"nothing picked to clone into",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.select(Source::clone);
         },
         "Pick the folder to clone into."},
        {"no repository URL",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {liveAt("h1", "/x")}, {});
             m.select(Source::clone);
             m.pick({"/x", false, false, {}});
             // Blank text counts as no URL. The live workspace in /x would block as well, only
             // later.
             m.setRemoteURL("  \t ");
         },
         "Add the repository URL."},
        {"a live workspace in a plain folder",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {liveAt("h1", "/x")}, {});
             m.select(Source::clone);
             // Second value: whether it is a git repository; third: whether it is empty. No git
             // means no worktree, so a live neighbour blocks. The folder is also not empty, which
             // a clone needs, but that is checked later.
             m.pick({"/x", false, false, {}});
             m.setRemoteURL("git@host:org/repo.git");
         },
         "Another workspace is already live in this folder. It isn't a git repository, so "
         "there's no way to isolate them \u2014 the two would share and clobber the same files. "
         "Duplicate the folder in the picker, or pick another one."},
        {"a clone into a folder with something in it",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.select(Source::clone);
             m.pick({"/x", false, false, {}});
             m.setRemoteURL("git@host:org/repo.git");
             m.setName(QString(81, u'n'));
         },
         "A clone needs an empty folder and this one has something in it. Create a new folder in "
         "the picker, or pick an empty one."},
        {"name of 81 characters, trailing spaces counted",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.pick({"/x", false, std::nullopt, {}});
             // 78 letters and 3 spaces make 81; a count after trimming would be 78 and pass.
             m.setName(QString(78, u'n') + "   ");
             m.setBranch(QString(121, u'b'));
         },
         "The name is longer than 80 characters."},
        {"branch of 121",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.pick({"/x", false, false, {}});
             // Exactly 80 passes, which lets the branch of 121 be reached; the empty quotes below
             // would fail only after it.
             m.setName(QString(80, u'n'));
             m.setBranch(QString(121, u'b'));
             m.setRawArgs("\"\"");
         },
         "The branch name is longer than 120 characters."},
        {"extra flags do not parse",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.pick({"/x", false, false, {}});
             // 120 is still allowed, so the check goes on to the flags.
             m.setBranch(QString(120, u'b'));
             m.setRawArgs("a \"b");
         },
         "The CLI options have an unclosed \". Close it, or remove it."},
        {"33 arguments",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.pick({"/x", false, false, {}});
             // 32 short arguments and one of 257 make 33. Both limits are broken, and the number
             // of arguments is checked before their length.
             m.setRawArgs(QString("a ").repeated(32) + QString(257, u'z'));
         },
         "That's 33 CLI arguments; the limit is 32."},
        {"an argument of 257 characters",
         [arg257](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.pick({"/x", false, false, {}});
             // 31 + 1 = 32 arguments is within the limit, so the length of 257 is what blocks. The
             // reason quotes the first 24 characters and an ellipsis.
             m.setRawArgs(QString("a ").repeated(31) + arg257);
         },
         "One CLI argument is longer than 256 characters: " + QString(24, u'a') +
             QString::fromUtf8("\u2026")},
        {"32 arguments, one of 256, a name of 80 wide characters: fine",
         [](NewWorkspaceModel& m) {
             m.sync({nwHost("h1", "a")}, {}, {});
             m.pick({"/x", false, false, {}});
             // Each e with its combining accent is one character but two UTF-16 units: 160 units,
             // 80 characters. Counting with QString::size() would refuse this name.
             m.setName(QString::fromUtf8("e\u0301").repeated(80));
             m.setRawArgs(QString("a ").repeated(31) + QString(256, u'z'));
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        NewWorkspaceModel m(calls);
        c.setUp(m);
        EXPECT_EQ(m.blockingReason(), c.reason) << c.name;
    }
}

TEST_F(NewWorkspaceChecksTest, HostNotices) {
    AgentHost nicknamed = nwHost("h1", "box", "offline");
    nicknamed.nickname = QStringLiteral("Studio");
    const QString em = QString::fromUtf8("\u2014");
    struct Case {
        const char* name;
        QList<AgentHost> hosts;
        std::optional<QString> text;
    };
    // The fourth argument of nwHost is the user's identity on that host: absent, pending and
    // disabled each have a text of their own, and the default gives no notice.
    const std::vector<Case> cases = {
        {"no hosts",
         {},
         "No agent is enrolled in this organisation yet. Install the Varnu agent where your code "
         "lives and enrol it " +
             em + " the web app walks through it."},
        {"offline, by its nickname",
         {nicknamed},
         "Studio is offline. Nothing can start on it until it reconnects."},
        {"no identity",
         {nwHost("h1", "box", "online", std::nullopt)},
         "You have no UNIX identity on box, so a workspace there will be refused. Run "
         "`varnu-agent join <token>` on it as your own user, or ask whoever administers that "
         "agent to map you."},
        {"pending",
         {nwHost("h1", "box", "online", "pending")},
         "Your access to box is waiting for approval " + em +
             " until an admin approves it, every workspace there is refused. You'd run as `dev`."},
        {"disabled",
         {nwHost("h1", "box", "online", "disabled")},
         "Your access to box has been switched off. An admin has to re-enable it."},
        {"active", {nwHost("h1", "box")}, std::nullopt},
    };
    NewWorkspaceModel before(calls);
    // No notice before the first sync(), for an empty list proves nothing until then.
    EXPECT_FALSE(before.hostNotice());
    for (const Case& c : cases) {
        NewWorkspaceModel m(calls);
        m.sync(c.hosts, {}, {});
        const auto notice = m.hostNotice();
        EXPECT_EQ(notice ? std::optional(notice->text) : std::nullopt, c.text) << c.name;
    }
}

TEST_F(NewWorkspaceChecksTest, CollisionsAreOnTheChosenHostOnly) {
    RecentProject recent{"h1", "a", "/r", "r", true, std::nullopt, true, std::nullopt};
    calls->recents = {recent};
    auto loading = test::startTask(model->loadRecents());
    settle();
    // /x is live on h2 while h1 is chosen, and the workspace in /done has failed, so neither takes
    // up its folder.
    syncHosts({nwHost("h1", "a")},
              {liveAt("h2", "/x"), liveAt("h1", "/done", WorkspaceStatus::failed)});
    model->pick({"/x", false, false, {}});
    EXPECT_FALSE(model->collisionNotice());
    model->pick({"/done", false, false, {}});
    EXPECT_FALSE(model->collisionNotice());
    model->pick({"/r", true, false, {}});  // live by the recent projects alone
    ASSERT_TRUE(model->collisionNotice());
    EXPECT_FALSE(model->collisionNotice()->blocking);
    // A git folder can be isolated, so the live neighbour brings a notice but no block, unlike the
    // plain folder in the table above.
    EXPECT_FALSE(model->blockingReason());
    model->setMode(WorkspaceMode::worktree);
    EXPECT_TRUE(model->collisionNotice()->text.contains("Worktree isolation gives this one"));
}

// Asked-for encryption is never left to chance: a host that has not said whether it has a
// key is named as well as one known to have none.
TEST_F(NewWorkspaceChecksTest, EncryptionNoticeWhenTheHostsKeyIsMissingOrUnknown) {
    syncHosts({nwHost("h1", "devbox")});
    model->setE2E(true);
    ASSERT_TRUE(model->e2eNotice());
    EXPECT_TRUE(
        model->e2eNotice()->text.startsWith("devbox hasn't said yet whether it has an "
                                            "encryption key"));
    // An answer with both optional values absent turns unknown into known to have none.
    calls->keys["h1"] = HostPubkeyResponse{"h1", "ed", std::nullopt, std::nullopt};
    auto loading = test::startTask(model->loadHostExtras());
    settle();
    ASSERT_TRUE(model->e2eNotice());
    EXPECT_TRUE(model->e2eNotice()->text.startsWith("devbox has no encryption key"));
    model->setE2E(false);
    EXPECT_FALSE(model->e2eNotice());
}

TEST_F(NewWorkspaceChecksTest, CursorNoticeReadsTheKeyAsTheRequestDoes) {
    model->setCliAgent(CLIAgent::cursor);
    EXPECT_FALSE(model->cursorNotice());  // the saved key's status not loaded yet
    calls->cursor = CursorApiKeyStatus{false, std::nullopt};
    auto loading = test::startTask(model->loadCursorKeyIfNeeded());
    settle();
    // A line break alone is no key: the request would send none, so the notice says so.
    model->setCursorKeyOverride("\n");
    ASSERT_TRUE(model->cursorNotice());
    EXPECT_EQ(model->cursorNotice()->tone, Tone::waiting);
    // The line break is trimmed off and key is left, so the tone drops to quiet.
    model->setCursorKeyOverride(" key\n");
    EXPECT_EQ(model->cursorNotice()->tone, Tone::quiet);
    model->setCliAgent(CLIAgent::codex);
    EXPECT_FALSE(model->cursorNotice());
}

TEST_F(NewWorkspaceChecksTest, SavedCursorKeyNoticeWithAndWithoutHint) {
    model->setCliAgent(CLIAgent::cursor);
    calls->cursor = CursorApiKeyStatus{true, std::nullopt};
    auto loading = test::startTask(model->loadCursorKeyIfNeeded());
    settle();
    EXPECT_EQ(model->cursorNotice()->text, "Cursor will start with your saved key.");
    // A new model, since the first has its status already and the load is one that runs if needed.
    NewWorkspaceModel other(calls);
    other.setCliAgent(CLIAgent::cursor);
    calls->cursor = CursorApiKeyStatus{true, QStringLiteral("sk-…9f")};
    auto again = test::startTask(other.loadCursorKeyIfNeeded());
    settle();
    EXPECT_EQ(other.cursorNotice()->text,
              QString::fromUtf8("Cursor will start with your saved key (sk-…9f)."));
}

}  // namespace
}  // namespace varnu
