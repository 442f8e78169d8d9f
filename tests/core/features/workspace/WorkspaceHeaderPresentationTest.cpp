/*
 * Checks how a workspace's data becomes what its header displays: an identity chip, a status word
 * and a set of visible items. The tests run tables of cases through functions that take all their
 * input as arguments, including the current time, and compare the whole result, so wording and
 * colour role are pinned together. Row order inside a table has no effect; precedence shows in
 * rows where several conditions hold at once.
 */
#include "features/workspace/WorkspaceHeaderPresentation.h"

#include <gtest/gtest.h>

namespace varnu {
namespace {

namespace H = WorkspaceHeaderPresentation;

// A fixed UTC clock handed to statusLabel, so the age of the last output is the same whenever and
// wherever the tests run.
const QDateTime kNow = QDateTime::fromString("2026-12-13T12:00:00Z", Qt::ISODate);

// The order of precedence is: no mapping, then a folder owned by another uid, then a pending
// mapping, then the quiet chip. For example, the pending mapping with uid 501 gives the folder
// warning when the owner is uid 0, and the approval warning once the owner is 501 too.
TEST(WorkspaceHeader, IdentityChipFirstMatchingCaseWins) {
    const YouAre dev{"dev", 501, "active"};
    // Differs from dev in the last field alone, so any change in the chip comes from the pending
    // state.
    const YouAre pending{"dev", 501, "pending"};
    struct Case {
        const char* name;
        std::optional<YouAre> mapping;
        // Optional because 0 is a real uid, root's, and can't double as "unknown".
        std::optional<qint64> ownerUid;
        std::optional<QString> ownerName;
        H::IdentityChip chip;
    };
    const Case cases[] = {
        {"no mapping",
         std::nullopt,
         0,
         "root",
         {"identity not set", Role::Warning,
          "No UNIX user is mapped for you on this agent — it falls back to a guess, or to its "
          "own privileges."}},
        {"someone else's folder",
         dev,
         0,
         "root",
         {"dev · folder root", Role::Warning,
          "Your commands run as dev (uid 501), but this folder belongs to root. Writing files "
          "and committing here may be refused by the filesystem."}},
        {"owner known by uid only",
         dev,
         0,
         std::nullopt,
         {"dev · folder uid 0", Role::Warning,
          "Your commands run as dev (uid 501), but this folder belongs to uid 0. Writing files "
          "and committing here may be refused by the filesystem."}},
        // Ownership outranks the pending mapping.
        {"pending on someone else's folder",
         pending,
         0,
         "root",
         {"dev · folder root", Role::Warning,
          "Your commands run as dev (uid 501), but this folder belongs to root. Writing files "
          "and committing here may be refused by the filesystem."}},
        {"pending",
         pending,
         501,
         "dev",
         {"dev", Role::Warning,
          "Your mapping on this agent is still pending approval — commands are refused until "
          "somebody approves it."}},
        {"own folder",
         dev,
         501,
         "dev",
         {"dev", Role::TextDim, "Your commands run as dev (uid 501), and this folder is yours."}},
        // Only uids decide: a name without a uid is nobody else's folder.
        {"owner name without uid",
         dev,
         std::nullopt,
         "root",
         {"dev", Role::TextDim, "Your commands run as dev (uid 501), and this folder is yours."}},
        {"no owner at all",
         dev,
         std::nullopt,
         std::nullopt,
         {"dev", Role::TextDim, "Your commands on this agent run as dev (uid 501)."}},
    };
    for (const Case& c : cases) {
        Workspace w;
        w.dirOwnerUid = c.ownerUid;
        w.dirOwnerUsername = c.ownerName;
        EXPECT_EQ(H::identityChip(c.mapping, w), c.chip) << c.name;
    }
}

// Attention outranks the status: a completed workspace that needs attention reads "needs you", not
// "ended". A running one is split by the age of its last output, so 5 seconds gives "live" and 61
// seconds gives "quiet".
TEST(WorkspaceHeader, StatusWordFollowsTheSignal) {
    struct Case {
        WorkspaceStatus status;
        bool attention;
        std::optional<QDateTime> lastOutputAt;
        H::Text label;
    };
    const Case cases[] = {
        {WorkspaceStatus::completed, true, std::nullopt, {"needs you", Role::Warning}},
        {WorkspaceStatus::failed, false, std::nullopt, {"failed", Role::Danger}},
        {WorkspaceStatus::running, false, kNow.addSecs(-5), {"live", Role::Success}},
        {WorkspaceStatus::running, false, kNow.addSecs(-61), {"quiet", Role::TextDim}},
        {WorkspaceStatus::completed, false, std::nullopt, {"ended", Role::TextFaint}},
    };
    for (const Case& c : cases) {
        Workspace w;
        w.status = c.status;
        w.needsAttention = c.attention;
        w.lastOutputAt = c.lastOutputAt;
        // The expected word doubles as the case name in a failure message, which works because no
        // two rows share a word.
        EXPECT_EQ(H::statusLabel(w, kNow), c.label) << c.label.text.toStdString();
    }
}

TEST(WorkspaceHeader, ItemsShowOnlyWhereTheyApply) {
    // Features and Items are filled by position, so reordering or inserting a field in either
    // struct silently shifts the meaning of the rows below.
    const H::Features all{true, true, true, true};
    Workspace claude;
    claude.cliAgent = "claude-code";
    claude.isGit = true;
    claude.e2eEnabled = true;
    Workspace plain;  // not git, another agent
    plain.cliAgent = "codex";
    Workspace gitNoBranch = plain;
    // Git is the sole difference from plain, and with the same arguments it turns on the fifth
    // item and nothing else.
    gitNoBranch.isGit = true;
    // The copy must come after claude's fields are set. Adding a branch is what turns on the
    // second item, which stays off for claude itself.
    Workspace branched = claude;
    branched.branch = "feature-x";
    struct Case {
        const char* name;
        // Refers to the locals above instead of copying them, so they have to outlive the table.
        const Workspace& workspace;
        bool over;
        bool bound;
        H::Features features;
        H::Items items;
    };
    // Reading down the columns shows what drives an item. The third and seventh go off when the
    // session is over; the fourth also needs a bound session, and the plain and gitNoBranch rows
    // never have it. With no features the first three remain, so those don't depend on a feature
    // here.
    const Case cases[] = {
        {"live claude git", branched, false, true, all, {true, true, true, true, true, true, true}},
        {"claude, session over",
         branched,
         true,
         true,
         all,
         {true, true, false, false, true, true, false}},
        {"claude before the session is bound",
         claude,
         false,
         false,
         all,
         {true, false, true, false, true, true, true}},
        {"another agent, no git",
         plain,
         false,
         true,
         all,
         {false, false, true, false, false, true, true}},
        {"git without a branch",
         gitNoBranch,
         false,
         true,
         all,
         {false, false, true, false, true, true, true}},
        // A switch whose feature is not there yet is not shown.
        {"no pane features",
         branched,
         false,
         true,
         {},
         {true, true, true, false, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(H::items(c.workspace, c.over, c.bound, c.features), c.items) << c.name;
}

}  // namespace
}  // namespace varnu
