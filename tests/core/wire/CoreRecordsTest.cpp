#include <gtest/gtest.h>

#include "wire/Iso8601.h"
#include "wire/Wire.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireMe.h"
#include "wire/WireOrphans.h"
#include "wire/WireWorkspaces.h"

namespace varnu {
namespace {

template <typename T>
bool decodes(const QByteArray& json) {
    try {
        Wire::decodeStrict<T>(json);
        return true;
    } catch (const DecodeError&) {
        return false;
    }
}

TEST(MeRecords, DefaultsAndStrictness) {
    const auto me = Wire::decodeStrict<MeResponse>(
        R"({"user":{"id":"u1","email":"a@b.c"},"currentAccount":null,"accounts":null,
            "broadcasts":null})");
    EXPECT_FALSE(me.currentAccount);
    EXPECT_TRUE(me.accounts.empty());
    EXPECT_TRUE(me.broadcasts.empty());
    EXPECT_TRUE(me.featureFlags.empty());
    EXPECT_FALSE(me.user.isProfileComplete());
    EXPECT_FALSE(
        Wire::decodeStrict<MeResponse>(R"({"user":{"id":"u","email":"e","profileComplete":false}})")
            .user.isProfileComplete());
    EXPECT_TRUE(
        Wire::decodeStrict<MeResponse>(R"({"user":{"id":"u","email":"e","profileComplete":true}})")
            .user.isProfileComplete());

    const auto account = Wire::decodeStrict<AccountSummary>(R"({"id":"a","needsAttention":null,
                                                               "name":null})");
    EXPECT_EQ(account.name, "(unnamed)");
    EXPECT_EQ(account.role, "member");
    EXPECT_EQ(account.status, "active");
    EXPECT_FALSE(account.needsAttention);
    EXPECT_FALSE(account.suspendedAt || account.subscriptionStatus || account.createdAt);

    // Identity is the id alone.
    AccountSummary a, b;
    a.id = b.id = "same";
    a.name = "One";
    b.name = "Two";
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    const char* failing[] = {
        R"({})",
        R"({"user":null})",
        R"({"user":{"id":"u"}})",
        R"({"user":{"id":"u","email":"e"},"accounts":[{"id":"a"},{"name":"no id"}]})",
        R"({"user":{"id":"u","email":"e"},"broadcasts":[{"id":"b","severity":"info","message":"m"}]})",
        R"({"user":{"id":"u","email":"e"},"featureFlags":{"x":"true"}})",
        R"({"user":{"id":"u","email":"e"},"currentAccount":{"id":"a","suspendedAt":"2025-01-01"}})",
    };
    for (const char* json : failing)
        EXPECT_FALSE(decodes<MeResponse>(json)) << json;

    EXPECT_EQ(parseTerminalTheme(QString("dark")), TerminalTheme::dark);
    EXPECT_EQ(parseTerminalTheme(QString("unknown")), TerminalTheme::unknown);
    EXPECT_FALSE(parseTerminalTheme(QString("Dark")));
    EXPECT_FALSE(parseTerminalTheme(QString("")));
    EXPECT_FALSE(parseTerminalTheme(std::nullopt));
}

TEST(MeRecords, RequestEncodings) {
    EXPECT_EQ(Wire::encode(UpdateMeRequest{}), "{}");
    EXPECT_EQ(Wire::encode(UpdateMeRequest{std::optional<QString>(), std::nullopt}),
              R"({"displayName":null})");
    EXPECT_EQ(Wire::encode(UpdateMeRequest{std::nullopt, QString("light")}),
              R"({"terminalTheme":"light"})");
    EXPECT_EQ(Wire::encode(UpdateMeRequest{QString("Ada"), std::nullopt}),
              R"({"displayName":"Ada"})");
    CompleteProfileRequest request;
    request.firstName = "Ada";
    request.lastName = "Lovelace";
    const QJsonObject profile = request.toJson();
    EXPECT_EQ(profile.keys(),
              (QStringList{"acceptPrivacy", "acceptTos", "firstName", "lastName", "surface"}));
    EXPECT_EQ(profile.value("surface").toString(), "macos");
    EXPECT_EQ(Wire::encode(DeleteAccountRequest{}), R"({"confirm":"DELETE"})");

    EXPECT_EQ(Wire::decodeStrict<CursorApiKeyStatus>(R"({"set":false})"),
              (CursorApiKeyStatus{false, std::nullopt}));
    EXPECT_FALSE(decodes<CursorApiKeyStatus>(R"({"hint":"abcd"})"));
}

TEST(WorkspaceRecords, DefaultsOfAnIdOnlyWorkspace) {
    const Workspace w = Wire::decodeStrict<Workspace>(R"({"id":"w"})");
    Workspace expected;
    expected.id = "w";
    EXPECT_EQ(w, expected);
    EXPECT_EQ(w.name, "(unnamed)");
    EXPECT_EQ(w.status, WorkspaceStatus::unknown);
    EXPECT_EQ(w.cliAgent, "stub");
    EXPECT_EQ(w.mode, "direct");
    EXPECT_EQ(w.agentHostHostname, "(unknown host)");
    EXPECT_EQ(w.transcriptWatchers, 0);
    EXPECT_FALSE(w.hooksEnabled);

    const Workspace empty = Wire::decodeStrict<Workspace>(
        R"({"id":"w","name":"","cliAgent":"","mode":"","isGit":null,"hooksEnabled":null})");
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.cliAgent, "");
    EXPECT_EQ(empty.mode, "");
    EXPECT_FALSE(empty.isGit);
    EXPECT_FALSE(empty.hooksEnabled);
}

TEST(WorkspaceRecords, EnumerationsKeepTheRawText) {
    struct Case {
        const char* json;
        WorkspaceStatus status;
    };
    for (const Case& c :
         {Case{R"("awaiting_input")", WorkspaceStatus::awaitingInput},
          Case{R"("Running")", WorkspaceStatus::unknown}, Case{"null", WorkspaceStatus::unknown},
          Case{R"("discarded")", WorkspaceStatus::discarded}})
        EXPECT_EQ(Wire::decodeStrict<Workspace>(QByteArray(R"({"id":"w","status":)") + c.json + "}")
                      .status,
                  c.status)
            << c.json;
    EXPECT_FALSE(decodes<Workspace>(R"({"id":"w","status":3})"));

    const Workspace w =
        Wire::decodeStrict<Workspace>(R"({"id":"w","cliAgent":"Gemini","mode":"worktree"})");
    EXPECT_EQ(w.cliAgent, "Gemini");  // kept as received
    EXPECT_EQ(w.agent(), CLIAgent::unknown);
    EXPECT_EQ(w.workspaceMode(), WorkspaceMode::worktree);
    EXPECT_EQ(Wire::decodeStrict<Workspace>(R"({"id":"w","cliAgent":"gemini"})").agent(),
              CLIAgent::gemini);
    EXPECT_EQ(JsonCodec<CLIAgent>::encode(CLIAgent::claudeCode).toString(), "claude-code");
    EXPECT_EQ(parseWireEnum<WorkspaceStatus>(u"bogus"), std::nullopt);  // raw parse: no value
    EXPECT_EQ(parseWireEnum<AgentUserStatus>(u"active"), AgentUserStatus::active);
    EXPECT_EQ(std::size(kAllCLIAgents), 7u);
    EXPECT_EQ(cliAgentDisplayName(CLIAgent::opencode), "opencode");
    EXPECT_FALSE(cliAgentDisplayName(CLIAgent::unknown));

    EXPECT_TRUE(isTerminal(WorkspaceStatus::failed));
    EXPECT_FALSE(isTerminal(WorkspaceStatus::unknown));
    EXPECT_TRUE(sessionExists(WorkspaceStatus::awaitingInput));
    EXPECT_FALSE(sessionExists(WorkspaceStatus::unknown));
}

TEST(WorkspaceRecords, OneBadWorkspaceFailsTheList) {
    EXPECT_TRUE(decodes<WorkspaceListResponse>(R"({"workspaces":[{"id":"a"},{"id":"b"}]})"));
    const char* failing[] = {
        R"({"workspaces":[{"id":"a"},{"id":"b","isGit":1}]})",
        R"({"workspaces":[{"id":"a"},{"id":null}]})",
        R"({"workspaces":null})",
        R"({})",
        R"({"workspaces":[{"id":"a","isGit":"true"}]})",
        R"({"workspaces":[{"id":"a","createdAt":"yesterday"}]})",
        R"({"workspaces":[{"id":"a","transcriptWatchers":1.5}]})",
    };
    for (const char* json : failing)
        EXPECT_FALSE(decodes<WorkspaceListResponse>(json)) << json;
    EXPECT_FALSE(decodes<WorkspaceEnvelope>(R"({"workspace":null})"));
}

TEST(WorkspaceRecords, DerivedTexts) {
    struct Case {
        std::optional<QString> branch;
        QString name;
        QString path;
        QString display;
    };
    const Case cases[] = {
        {QString("feature-x"), "feature-x@api", "", "api"},
        {QString("feature-x"), "feature-x@", "", "feature-x@"},
        {QString("feature-x"), "api", "", "api"},
        {QString("feature-x"), "other@api", "/x/api", "other@api"},
        {std::nullopt, "fix@web", "/home/u/web", "web"},
        {std::nullopt, "fix@web", "/home/u/web/", "web"},
        {std::nullopt, "fix@web", "/home/u/webapp", "fix@web"},
        {std::nullopt, "fix@web", "", "fix@web"},
        {QString(""), "fix@web", "/w/web", "web"},
        {std::nullopt, "@web", "/w/web", "@web"},
        {std::nullopt, "fix@web", "web", "web"},
        {std::nullopt, "fix@web", "///", "fix@web"},
        {std::nullopt, "fix@", "/w/", "fix@"},
    };
    for (const Case& c : cases) {
        Workspace w;
        w.branch = c.branch;
        w.name = c.name;
        w.path = c.path;
        EXPECT_EQ(w.displayName(), c.display)
            << c.name.toStdString() << " " << c.path.toStdString();
        EXPECT_EQ(w.displayNameView(), c.display)
            << c.name.toStdString() << " " << c.path.toStdString();
    }

    Workspace w;
    w.branch = "main";
    w.name = "main@api";
    EXPECT_EQ(w.branchLine(), "main");
    w.branch = "";
    EXPECT_EQ(w.branchLine(), "no git");
    w.isGit = true;
    EXPECT_EQ(w.branchLine(), std::nullopt);
    w.branch = "api";
    w.name = "api";
    EXPECT_EQ(w.branchLine(), std::nullopt);

    Workspace owner;
    EXPECT_EQ(owner.dirOwnerLabel(), "");
    owner.dirOwnerUid = 0;
    EXPECT_EQ(owner.dirOwnerLabel(), "uid 0");
    owner.dirOwnerUsername = "";
    EXPECT_EQ(owner.dirOwnerLabel(), "");

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);
    Workspace r;
    r.status = WorkspaceStatus::failed;
    r.lastActivity = now.addSecs(-(6 * 86400 + 23 * 3600));
    EXPECT_TRUE(r.isResumable(now));
    r.lastActivity = now.addSecs(-7 * 86400);
    EXPECT_FALSE(r.isResumable(now));
    r.lastActivity = now.addSecs(3600);
    EXPECT_TRUE(r.isResumable(now));
    r.status = WorkspaceStatus::discarded;
    r.lastActivity.reset();
    EXPECT_TRUE(r.isResumable(now));
    r.status = WorkspaceStatus::completed;
    EXPECT_FALSE(r.isResumable(now));

    EXPECT_EQ(failureReasonCopy(QString("cli_not_found")),
              "The CLI isn't installed, or isn't on PATH for this host's user.");
    EXPECT_TRUE(failureReasonCopy(QString("exited_immediately"))->contains("\u2014"));
    EXPECT_FALSE(failureReasonCopy(QString("other")));
    EXPECT_FALSE(failureReasonCopy(std::nullopt));
}

TEST(HostRecords, DefaultsAndStrictness) {
    const AgentHost h = Wire::decodeStrict<AgentHost>(R"({"id":"h"})");
    EXPECT_EQ(h.hostname, "(unknown host)");
    EXPECT_EQ(h.status, "offline");
    EXPECT_EQ(h.pendingUsers, 0);
    EXPECT_FALSE(h.capabilities || h.youAre || h.agentBuild || h.lastSeenAt);
    EXPECT_EQ(Wire::decodeStrict<AgentHost>(R"({"id":"h","hostname":"","status":""})").hostname,
              "");
    EXPECT_EQ(Wire::decodeStrict<AgentHost>(R"({"id":"h","capabilities":{}})").capabilities,
              HostCapabilities{});
    EXPECT_FALSE(Wire::decodeStrict<AgentHost>(R"({"id":"h","capabilities":null})").capabilities);

    const auto list = Wire::decodeStrict<AgentHostsResponse>(R"({"hosts":[]})");
    EXPECT_TRUE(list.hosts.empty());
    EXPECT_FALSE(list.latestAgentBuild);
    const char* failing[] = {
        R"({})",
        R"({"hosts":[{"id":"a"},{"id":"b","youAre":{"username":"u","status":"active"}}]})",
        R"({"hosts":[{"id":"a","capabilities":"linux"}]})",
        R"({"hosts":[{"id":"a","hostname":7}]})",
        R"({"hosts":[{"id":"a","lastSeenAt":"2025-03-01T12:00:00"}]})",
    };
    for (const char* json : failing)
        EXPECT_FALSE(decodes<AgentHostsResponse>(json)) << json;
}

TEST(HostRecords, CodingAgentScan) {
    const auto half = Wire::decodeStrict<HostCLIsResponse>(R"({"scannedAt":500})");
    ASSERT_TRUE(half.scannedAt);
    EXPECT_EQ(half.scannedAt->toMSecsSinceEpoch(), 500);
    for (const char* never : {R"({"scannedAt":0})", R"({"scannedAt":-5})", R"({"scannedAt":null})",
                              R"({"scannedAt":5e-324})", R"({"scannedAt":0.9})"})
        EXPECT_TRUE(Wire::decodeStrict<HostCLIsResponse>(never).neverScanned()) << never;
    EXPECT_FALSE(decodes<HostCLIsResponse>(R"({"scannedAt":"2025-03-01T12:00:00Z"})"));
    // A number no 64-bit count or four-digit year holds is a decode failure, not a date.
    EXPECT_EQ(Wire::decodeStrict<HostCLIsResponse>(R"({"scannedAt":253402300799999.9})")
                  .scannedAt->toMSecsSinceEpoch(),
              Iso8601::kLatestMsecs);
    for (const char* huge : {R"({"scannedAt":1e308})", R"({"scannedAt":9.3e18})",
                             R"({"scannedAt":253402300800000})"}) {
        try {
            Wire::decodeStrict<HostCLIsResponse>(huge);
            ADD_FAILURE() << huge;
        } catch (const DecodeError& e) {
            EXPECT_EQ(e.path(), "scannedAt") << huge;
        }
    }

    const auto scanning = Wire::decodeStrict<HostCLIsResponse>(R"({"scanning":true})");
    EXPECT_TRUE(scanning.scanning);
    EXPECT_TRUE(scanning.clis.empty() && scanning.searchedIn.empty());
    EXPECT_EQ(scanning.probeMs, 0);
    EXPECT_FALSE(scanning.stale);

    const HostCLI codex = Wire::decodeStrict<HostCLI>(R"({"id":"codex"})");
    EXPECT_EQ(codex, (HostCLI{"codex", "codex", false, std::nullopt, "not-found", false, false}));
    EXPECT_EQ(codex.displayName(), "Codex");
    EXPECT_EQ(Wire::decodeStrict<HostCLI>(R"({"id":"aider","binary":""})").binary, "");
    EXPECT_EQ(Wire::decodeStrict<HostCLI>(R"({"id":"aider"})").displayName(), "aider");
    EXPECT_EQ(Wire::decodeStrict<HostCLI>(R"({"id":"unknown"})").displayName(), "unknown");
    EXPECT_FALSE(decodes<HostCLIsResponse>(R"({"clis":[{"id":"codex"},{"found":true}]})"));
    EXPECT_FALSE(decodes<HostCLIsResponse>(R"({"forUser":{"username":"u"}})"));
}

TEST(OrphanRecords, DefaultsAndStrictness) {
    for (const char* json : {"{}", R"({"connected":null,"orphans":null})"}) {
        const auto o = Wire::decodeStrict<OrphansResponse>(json);
        EXPECT_FALSE(o.connected);
        EXPECT_TRUE(o.orphans.empty());
    }
    EXPECT_EQ(Wire::decodeStrict<OrphanSession>(R"({"workspaceId":"w"})"),
              (OrphanSession{"w", std::nullopt, std::nullopt, false, std::nullopt}));
    EXPECT_EQ(Wire::decodeStrict<OrphanSession>("{}").workspaceId, "");
    EXPECT_FALSE(decodes<OrphansResponse>(R"({"orphans":[{"workspaceId":"a","worktree":"yes"}]})"));
    EXPECT_FALSE(decodes<OrphansResponse>(R"({"orphans":[{"firstSeenAt":"soon"}]})"));
    EXPECT_EQ(Wire::decodeStrict<CloseOrphanResponse>("{}"), CloseOrphanResponse{});
}

}  // namespace
}  // namespace varnu
