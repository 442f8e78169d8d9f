/*
 * Pins down how a workspace row is derived from a workspace record: its signal, its age text, its
 * subtitle and the look of its name. The model's functions are static and take the current time as
 * an argument, so the fixed kNow stands in for a real clock and no fixture is needed. Tables pair
 * inputs with expected results, often with values on both sides of a threshold. The signal worked
 * out in the first test is the input for the name's weight and tone in the last.
 */
#include <gtest/gtest.h>

#include "features/shell/WorkspaceRowModel.h"
#include "support/NavFixtures.h"

namespace varnu {
namespace {

using test::ago;
using test::kNow;
using test::workspace;
using M = WorkspaceRowModel;

// Attention outranks a failed status, and completed, discarded or unknown gives Ended however
// recent the output is. For the statuses between, silence decides: 60 seconds is Live, 61 is
// Still.
TEST(WorkspaceRowModel, SignalReadFromAWorkspaceRecord) {
    struct Case {
        WorkspaceStatus status;
        bool attention;
        std::optional<qint64> silentSeconds;
        WorkspaceSignal expected;
    };
    const Case cases[] = {
        {WorkspaceStatus::failed, true, std::nullopt, WorkspaceSignal::Attention},
        {WorkspaceStatus::failed, false, std::nullopt, WorkspaceSignal::Failed},
        {WorkspaceStatus::spawning, false, std::nullopt, WorkspaceSignal::Live},
        {WorkspaceStatus::idle, false, 61, WorkspaceSignal::Still},
        {WorkspaceStatus::awaitingInput, false, 60, WorkspaceSignal::Live},
        {WorkspaceStatus::running, false, 600, WorkspaceSignal::Still},
        {WorkspaceStatus::completed, false, 1, WorkspaceSignal::Ended},
        {WorkspaceStatus::discarded, false, std::nullopt, WorkspaceSignal::Ended},
        {WorkspaceStatus::unknown, false, 1, WorkspaceSignal::Ended},
    };
    for (const auto& c : cases) {
        Workspace w;
        w.status = c.status;
        w.needsAttention = c.attention;
        // With no silence given, lastOutputAt stays unset; a spawning workspace that has printed
        // nothing must come out Live, not Still.
        if (c.silentSeconds)
            w.lastOutputAt = kNow.addSecs(-*c.silentSeconds);
        EXPECT_EQ(M::signal(w, kNow), c.expected) << int(c.status);
    }
}

// Units are cut down, not rounded: 3,599,000 ms is 59 min 59 s and gives "59m", and 30 days hold
// four whole weeks. A time 10 s ahead of now reads "now" rather than a negative age.
TEST(WorkspaceRowModel, ShortAgoThresholds) {
    struct Case {
        qint64 ms;
        const char* text;
    };
    const Case cases[] = {
        {59'900, "now"},     {-10'000, "now"},          {60'000, "1m"},     {3'599'000, "59m"},
        {3'600'000, "1h"},   {86'399'000, "23h"},       {86'400'000, "1d"}, {604'799'000, "6d"},
        {604'800'000, "1w"}, {30 * 86'400'000LL, "4w"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(M::shortAgo(kNow.addMSecs(-c.ms), kNow), QString(c.text)) << c.ms;
    // A missing time gives no text at all, which callers can tell apart from "now".
    EXPECT_EQ(M::shortAgo(std::nullopt, kNow), std::nullopt);
}

TEST(WorkspaceRowModel, SubtitlePiecesAndTone) {
    const YouAre active{"dev", 1000, "active"};
    const YouAre pending{"dev", 1000, "pending"};
    const YouAre disabled{"dev", 1000, "disabled"};

    Workspace branchIsName = workspace("api");
    branchIsName.branch = "api";
    Workspace spawningNoGit = workspace("tool", WorkspaceStatus::spawning);
    spawningNoGit.isGit = false;
    Workspace failed = workspace("web", WorkspaceStatus::failed);
    failed.branch = "feature/x";

    struct Case {
        const char* name;
        Workspace w;
        std::optional<YouAre> you;
        bool lonely;
        QString subtitle;
        M::SubtitleTone tone;
    };
    // Pieces are joined in a fixed order: branch or "no git", status word, host, identity. A
    // branch that repeats the name is left out, so the first case ends up empty.
    const Case cases[] = {
        {"branch equal to name", branchIsName, active, false, "", M::SubtitleTone::dim},
        {"spawning, no git, no identity", spawningNoGit, std::nullopt, false,
         "no git · starting · identity not set", M::SubtitleTone::warning},
        {"lonely host after the status word", failed, pending, true,
         "feature/x · failed · h1.local · waiting", M::SubtitleTone::warning},
        {"other identity status adds nothing", failed, disabled, false, "feature/x · failed",
         M::SubtitleTone::dim},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(M::subtitle(c.w, c.you, c.lonely), c.subtitle) << c.name;
        // The tone depends on the identity alone: a failed workspace with a disabled identity
        // stays dim, while a missing or pending identity turns it to warning.
        EXPECT_EQ(M::subtitleTone(c.you), c.tone) << c.name;
    }

    // The first pair spells out its type because the bare brace lists after it cannot fix the
    // element type themselves.
    for (auto [status, word] :
         {std::pair{WorkspaceStatus::awaitingInput, std::optional<QString>("needs you")},
          {WorkspaceStatus::completed, "completed"},
          {WorkspaceStatus::discarded, "discarded"},
          {WorkspaceStatus::running, std::nullopt},
          {WorkspaceStatus::idle, std::nullopt},
          {WorkspaceStatus::unknown, std::nullopt}})
        EXPECT_EQ(M::statusWord(status), word);
}

TEST(WorkspaceRowModel, NameStyleAndFlags) {
    EXPECT_EQ(M::nameWeight(WorkspaceSignal::Attention), M::NameWeight::semibold);
    EXPECT_EQ(M::nameWeight(WorkspaceSignal::Failed), M::NameWeight::semibold);
    EXPECT_EQ(M::nameWeight(WorkspaceSignal::Still), M::NameWeight::regular);
    EXPECT_EQ(M::nameTone(WorkspaceSignal::Ended), M::NameTone::dim);
    EXPECT_EQ(M::nameTone(WorkspaceSignal::Live), M::NameTone::text);

    // Zero and negative counts give no help text, and one person gets a singular sentence of their
    // own.
    EXPECT_EQ(M::watchersHelp(0), std::nullopt);
    EXPECT_EQ(M::watchersHelp(-2), std::nullopt);
    EXPECT_EQ(M::watchersHelp(1),
              "One person can read this conversation. Open it to see who, or to stop it.");
    EXPECT_TRUE(M::watchersHelp(2)->startsWith("2 people can read this conversation. Open"));
}

}  // namespace
}  // namespace varnu
