// The sidebar row of a host: its meta line, the precedence of the states it names, its wash
// and what stands at its right.
#include <gtest/gtest.h>

#include <functional>

#include "features/hosts/HostRowModel.h"
#include "features/hosts/HostsTime.h"

namespace varnu {
namespace {

// Checks how a host becomes one sidebar row and how the time left is written. Each row starts from
// this helper's host, online and mapped as demo, which on its own has nothing to report: no meta
// line and a Still signal. A case then changes some fields, HostRowModel::of picks the one state
// worth naming, and the meta text, its tone, the signal and the trailing part are read from the
// result.
AgentHost onlineMapped() {
    AgentHost h;
    h.id = "h1";
    h.hostname = "box";
    h.status = "online";
    h.youAre = YouAre{"demo", 1000, "active"};
    return h;
}

TEST(HostsTimeTest, RemainingCountsDownInMinutesAndSeconds) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Time is cut down to whole seconds: 1999 ms is still 0:01, and 999 ms gives no text, just as
    // zero and negative values do. Seconds are padded, so 65 s reads 1:05, and minutes never roll
    // over into hours, so 3600 s reads 60:00.
    const struct {
        qint64 ms;
        std::optional<QString> text;
    } cases[] = {
        {999, std::nullopt},  {1000, "0:01"},    {1999, "0:01"},
        {61'000, "1:01"},     {65'000, "1:05"},  {900'000, "15:00"},
        {3'600'000, "60:00"}, {0, std::nullopt}, {-5000, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostsTime::remaining(now.addMSecs(c.ms), now), c.text) << c.ms;
}

TEST(HostRowModelTest, TheMostPressingStateWinsAndFollowsTheBuild) {
    using T = HostsTone;
    using S = WorkspaceSignal;
    // An unset meta means that no line is expected, and the tone is then not compared.
    struct Case {
        const char* what;
        std::function<void(AgentHost&)> change;
        std::optional<QString> meta;
        T tone;
        S signal;
    };
    // Several cases set two competing states at once to fix which one wins. Tone and signal are
    // listed separately because they can disagree: a suspended person has the failed tone but only
    // the Attention signal.
    const std::vector<Case> cases = {
        {"mapped, online, no build", [](AgentHost&) {}, std::nullopt, T::quiet, S::Still},
        {"too old beats a failed update",
         [](AgentHost& h) {
             h.unsupported = true;
             h.lastUpgradePhase = "failed";
             h.agentBuild = 90;
             // The arrow leads to the oldest supported build, 100, and not to the latest one, 130.
             h.minSupportedBuild = 100;
         },
         "build 90 → 100 · too old to run", T::failed, S::Failed},
        {"too old without a build", [](AgentHost& h) { h.unsupported = true; }, "too old to run",
         T::failed, S::Failed},
        {"failed update",
         [](AgentHost& h) {
             h.lastUpgradePhase = "failed";
             h.agentBuild = 120;
         },
         "build 120 · update failed", T::failed, S::Failed},
        {"downloading beats update available",
         [](AgentHost& h) {
             h.lastUpgradePhase = "downloading";
             h.agentBuild = 120;
             h.updateAvailable = true;
         },
         "build 120 → 130 · updating…", T::waiting, S::Attention},
        {"another phase falls through to the update",
         [](AgentHost& h) {
             // Unlike downloading, this phase has no wording in the row, so the available update
             // is named instead.
             h.lastUpgradePhase = "verifying";
             h.agentBuild = 120;
             h.updateAvailable = true;
         },
         "build 120 → 130 · update available", T::waiting, S::Attention},
        {"offline shows its word",
         [](AgentHost& h) {
             h.status = "offline";
             h.agentBuild = 130;
             // With no update on offer, the line gives the plain build number followed by the
             // status word.
             h.updateAvailable = false;
         },
         "build 130 · offline", T::quiet, S::Ended},
        {"online without identity", [](AgentHost& h) { h.youAre.reset(); }, "no UNIX identity",
         T::waiting, S::Attention},
        {"suspended reads as danger but only asks for attention",
         [](AgentHost& h) { h.youAre->status = "disabled"; }, "demo · suspended", T::failed,
         S::Attention},
        {"pending approval", [](AgentHost& h) { h.youAre->status = "pending"; },
         "demo · waiting for approval", T::waiting, S::Attention},
        {"an unknown mapping status is quiet", [](AgentHost& h) { h.youAre->status = "frozen"; },
         std::nullopt, T::quiet, S::Still},
    };
    for (const Case& c : cases) {
        AgentHost h = onlineMapped();
        c.change(h);
        // The 130 passed here is the latest build, the source of "→ 130" in the update cases.
        const HostRowModel row = HostRowModel::of(h, 130);
        if (c.meta) {
            // An assertion, because the next lines read through meta.
            ASSERT_TRUE(row.meta) << c.what;
            EXPECT_EQ(row.meta->text, *c.meta) << c.what;
            EXPECT_EQ(row.meta->tone, c.tone) << c.what;
        } else {
            EXPECT_FALSE(row.meta) << c.what;
        }
        EXPECT_EQ(row.signal, c.signal) << c.what;
    }
}

TEST(HostRowModelTest, WaitingPeopleTakeThePipsPlace) {
    AgentHost h = onlineMapped();
    h.nickname = "kitchen";
    // The nickname replaces the hostname box as the row's name.
    EXPECT_EQ(HostRowModel::of(h, {}).name, "kitchen");
    EXPECT_EQ(HostRowModel::of(h, {}).trailing, HostRowModel::Trailing::none);

    // The missing identity stays in force for the rest of the test, so the pip's own reason is
    // still there when the waiting count takes its place.
    h.youAre.reset();
    EXPECT_EQ(HostRowModel::of(h, {}).trailing, HostRowModel::Trailing::pip);

    h.pendingUsers = 1;
    HostRowModel one = HostRowModel::of(h, {});
    EXPECT_EQ(one.trailing, HostRowModel::Trailing::waiting);
    EXPECT_EQ(one.waitingText, "1 waiting");
    EXPECT_EQ(one.waitingToolTip, "1 person is waiting for access to this machine.");
    h.pendingUsers = 3;
    HostRowModel three = HostRowModel::of(h, {});
    EXPECT_EQ(three.waitingText, "3 waiting");
    EXPECT_EQ(three.waitingToolTip, "3 people are waiting for access to this machine.");
    // The count only replaces the pip; the row still signals Attention.
    EXPECT_EQ(three.signal, WorkspaceSignal::Attention);
}

}  // namespace
}  // namespace varnu
