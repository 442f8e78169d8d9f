// What the host screens say about a host and its coding-agent scan.
#include <gtest/gtest.h>

#include "design/Palette.h"
#include "features/hosts/HostFacts.h"

namespace varnu {
namespace {

// Turns AgentHost values and a scan answer into the colours, lines and notices that HostFacts
// gives, and compares them word for word. Apart from the scan test, each test starts from this
// helper's host, which is mapped as demo with uid 1000, active, and online unless another status
// is passed. Tests then change a field and ask again on the same object, so an expectation also
// depends on the fields set above it, and reordering the steps changes what is proved.
AgentHost hostWith(QString status = "online") {
    AgentHost h;
    h.id = "h1";
    h.hostname = "box";
    h.status = std::move(status);
    h.youAre = YouAre{"demo", 1000, "active"};
    return h;
}

TEST(HostFactsTest, StatusAndHardware) {
    const Palette& p = Palette::light();
    EXPECT_EQ(HostFacts::statusColor(hostWith("online"), p), p.success);
    EXPECT_EQ(HostFacts::statusColor(hostWith("enrolling"), p), p.warning);
    EXPECT_EQ(HostFacts::statusColor(hostWith("offline"), p), p.textDim);
    // An empty status has a colour of its own, fainter than the one for offline.
    EXPECT_EQ(HostFacts::statusColor(hostWith(""), p), p.textFaint);
    EXPECT_EQ(HostFacts::statusWord(hostWith("asleep")), "asleep");

    AgentHost h = hostWith();
    EXPECT_FALSE(HostFacts::hardware(h));
    // With an empty arch the separator has to go too: the text is "linux", not "linux · ".
    h.capabilities = HostCapabilities{QStringLiteral("linux"), QStringLiteral(""), {}, {}};
    EXPECT_EQ(HostFacts::hardware(h), QStringLiteral("linux"));
    h.capabilities->arch = QStringLiteral("arm64");
    EXPECT_EQ(HostFacts::hardware(h), QStringLiteral("linux · arm64"));
}

TEST(HostFactsTest, BuildStates) {
    using K = HostFacts::BuildState::Kind;
    // Unset and false are different inputs here, and an unset text means the state yields no build
    // line at all.
    struct Case {
        std::optional<qint64> build;
        std::optional<bool> unsupported, updateAvailable;
        std::optional<qint64> latest;
        K kind;
        std::optional<QString> text;
    };
    // The rows run by precedence. No reported build gives unknown even with an update on offer,
    // and unsupported beats outdated. Outdated follows the updateAvailable flag, not the numbers:
    // 120 against a latest of 130 is merely reported while the flag is unset. Current needs both a
    // false flag and a known latest build.
    const std::vector<Case> cases = {
        {std::nullopt, {}, true, 130, K::unknown, std::nullopt},
        {120, true, true, 130, K::unsupported, QStringLiteral("build 120 → 100")},
        {120, {}, std::nullopt, 130, K::reported, QStringLiteral("build 120")},
        {120, {}, true, 130, K::outdated, QStringLiteral("build 120 → 130")},
        {120, {}, true, std::nullopt, K::outdated, QStringLiteral("build 120")},
        {120, {}, false, std::nullopt, K::reported, QStringLiteral("build 120")},
        {130, {}, false, 130, K::current, QStringLiteral("build 130")},
    };
    for (const Case& c : cases) {
        AgentHost h = hostWith();
        h.agentBuild = c.build;
        h.unsupported = c.unsupported;
        h.updateAvailable = c.updateAvailable;
        // Set for every row but visible only in the unsupported one, whose arrow points to 100,
        // the oldest build that still runs, and not to the latest, 130.
        h.minSupportedBuild = 100;
        const HostFacts::BuildState s = HostFacts::build(h, c.latest);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(HostFacts::buildText(s), c.text);
    }
}

TEST(HostFactsTest, IdentityLines) {
    AgentHost h = hostWith();
    EXPECT_EQ(HostFacts::identityShort(h), (HostFacts::Line{"demo · uid 1000", HostsTone::quiet}));
    h.youAre->status = "pending";
    EXPECT_EQ(HostFacts::identityShort(h),
              (HostFacts::Line{"demo · waiting for approval", HostsTone::waiting}));
    h.youAre->status = "disabled";
    EXPECT_EQ(HostFacts::identityShort(h).tone, HostsTone::failed);
    h.youAre->status = "frozen";
    // A status without wording of its own is shown as it came, in the quiet tone.
    EXPECT_EQ(HostFacts::identityShort(h), (HostFacts::Line{"demo · frozen", HostsTone::quiet}));
    EXPECT_TRUE(HostFacts::identityDetail(h).text.contains("is in state frozen"));
    // Has to come after the status changes, which write through youAre.
    h.youAre.reset();
    EXPECT_EQ(HostFacts::identityShort(h),
              (HostFacts::Line{"no UNIX identity", HostsTone::waiting}));
    EXPECT_TRUE(HostFacts::identityDetail(h).text.startsWith("You have no UNIX identity on box,"));
}

TEST(HostFactsTest, UpgradeNoticeAndWantsYou) {
    AgentHost h = hostWith();
    EXPECT_FALSE(HostFacts::upgradeNotice(h));
    h.lastUpgradePhase = "failed";
    h.lastUpgradeError = "disk full";
    EXPECT_EQ(HostFacts::upgradeNotice(h)->tone, HostsTone::failed);
    EXPECT_EQ(HostFacts::upgradeNotice(h)->detail, QStringLiteral("disk full"));
    EXPECT_TRUE(HostFacts::wantsYou(h));
    // The failed phase is still set, so this shows which of the two notices wins.
    h.pendingUpgradeAt = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(HostFacts::upgradeNotice(h)->tone, HostsTone::waiting);  // scheduled wins
    // Left in place, the schedule would go on hiding the phase tested next.
    h.pendingUpgradeAt.reset();
    h.lastUpgradePhase = "verifying";
    // A phase without its own wording is quoted, and the error left from the failed step is still
    // passed along as the detail.
    EXPECT_EQ(HostFacts::upgradeNotice(h),
              (HostFacts::Line{"Last update phase: verifying", HostsTone::quiet,
                               QStringLiteral("disk full")}));
    // Clearing the phase and reporting an up-to-date build removes the other reasons, so the
    // waiting person added below is the sole cause of the last result.
    h.lastUpgradePhase.reset();
    h.agentBuild = 130;
    h.updateAvailable = false;
    EXPECT_FALSE(HostFacts::wantsYou(h));
    h.pendingUsers = 1;
    EXPECT_TRUE(HostFacts::wantsYou(h));
}

TEST(HostFactsTest, NeverConnectedOnlyAfterTenMinutesOfEnrolling) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    AgentHost h = hostWith("enrolling");
    // Exactly 600 seconds is still within the grace period; the notice needs more than that.
    h.createdAt = now.addSecs(-600);
    EXPECT_FALSE(HostFacts::neverConnected(h, now));
    h.createdAt = now.addSecs(-3600);
    ASSERT_TRUE(HostFacts::neverConnected(h, now));
    EXPECT_TRUE(HostFacts::neverConnected(h, now)->text.startsWith(
        "This agent has never connected since it was enrolled 1 h ago."));
    // One sighting is enough to silence the notice, although the status is still enrolling and the
    // host is an hour old.
    h.lastSeenAt = now;
    EXPECT_FALSE(HostFacts::neverConnected(h, now));
}

TEST(HostFactsTest, ScanNotices) {
    EXPECT_EQ(HostFacts::listed({}), "");
    EXPECT_EQ(HostFacts::listed({"a"}), "a");
    EXPECT_EQ(HostFacts::listed({"a", "b"}), "a and b");
    EXPECT_EQ(HostFacts::listed({"a", "b", "c"}), "a, b and c");

    HostCLIsResponse r;
    // One answer holds all three situations, so each notice must pick out its own entries: Claude
    // Code and Codex are off the PATH, Gemini is missing, and Cursor is found but can't be run.
    r.clis = {HostCLI{"claude-code", "claude", true, {}, "path", false, true},
              HostCLI{"codex", "codex", true, {}, "path", false, true},
              HostCLI{"gemini", "gemini", false, {}, "not-found", false, false},
              HostCLI{"cursor", "cursor-agent", true, {}, "path", true, false}};
    EXPECT_TRUE(HostFacts::cliOffPathNotice(r)->text.startsWith(
        "Claude Code and Codex sit where the vendor’s installer puts them, outside your PATH: "
        "typing claude in a shell"));
    EXPECT_EQ(HostFacts::cliNotExecutableNotice(r)->text,
              "Cursor is on this machine but not executable by you — found and unusable are two "
              "different things.");
    EXPECT_EQ(HostFacts::cliSearchNotice(r),
              (HostFacts::Line{"Gemini isn’t installed on this machine.", HostsTone::quiet,
                               std::nullopt}));
    // With folders to show, the sentence ends in a colon and the detail lists them one per line;
    // without them there is no detail.
    r.searchedIn = {"/usr/bin", "/opt/bin"};
    r.forUser = HostCLIUser{"ci", 1002};
    EXPECT_EQ(HostFacts::cliSearchNotice(r)->text,
              "Gemini isn’t installed for ci on this machine. Varnu looked in:");
    EXPECT_EQ(HostFacts::cliSearchNotice(r)->detail, QStringLiteral("/usr/bin\n/opt/bin"));
    EXPECT_EQ(HostFacts::cliBinaryNote(r.clis[0]), QStringLiteral("looked for claude"));
    // GEMINI differs from the name only in case, so the note would tell the reader nothing new.
    EXPECT_FALSE(
        HostFacts::cliBinaryNote(HostCLI{"gemini", "GEMINI", false, {}, "", false, false}));
    EXPECT_FALSE(HostFacts::cliProbeCaveat(r));
    // An empty probe error counts the same as none.
    r.probeError = QStringLiteral("");
    EXPECT_FALSE(HostFacts::cliProbeCaveat(r));
}

}  // namespace
}  // namespace varnu
