// The words of sharing: block reasons, failed accepts and grants, and how the sidebar row,
// the share control, the readers list and the shared pane read.
#include <gtest/gtest.h>

#include "attach/TranscriptShareCopy.h"
#include "core/features/sharing/FakeSharesCalls.h"
#include "features/sharing/SharePresentation.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

using Blocked = TranscriptShareCopy::Blocked;
using test::shareOf;

// Each reason code gives a title and, for some, a second sentence that may name the sharer. The
// comparison covers both parts, so a missing second sentence must be nullopt and not an empty
// string.
TEST(ShareWording, BlockedReasons) {
    struct Case {
        const char* reason;
        std::optional<QString> by;
        Blocked words;
    };
    // The name is trimmed before use: " Ada\t" gives "Ask Ada if you need it again.", while "   "
    // counts as no name and gives "It hasn't been taken away". Codes match by exact case, so
    // "Pending" falls to the general sentence, as "" and "unknown" do.
    const Case cases[] = {
        {"pending", "Ada", {"Waiting for you to accept", std::nullopt}},
        {"e2e_device_required", "Ada", {"Opening the encrypted channel…", std::nullopt}},
        {"revoked",
         std::nullopt,
         {"This conversation isn't shared with you any more", std::nullopt}},
        {"ended",
         " Ada\t",
         {"This conversation isn't shared with you any more", "Ask Ada if you need it again."}},
        {"suspended", "   ", {"Paused for now", "It hasn't been taken away — it can come back."}},
        {"suspended", "Ada", {"Paused for now", "Ada hasn't taken it away — it can come back."}},
        {"session_not_live",
         "Ada",
         {"This conversation has stopped for now",
          "It comes back on its own when Ada starts it again. You can leave this tab open."}},
        {"host_key_mismatch",
         std::nullopt,
         {"This isn't the machine you were shown",
          "Stop here and tell whoever shared it: the machine's identity doesn't match your "
          "invitation."}},
        {"host_key_unverifiable",
         "Ada",
         {"Varnu can't confirm which machine this is",
          "Ask Ada to share it again — the invitation doesn't carry the check."}},
        {"agent_unreachable",
         std::nullopt,
         {"The other machine isn't answering", "It usually comes back on its own."}},
        {"agent_too_old",
         "Ada",
         {"Not ready on the other side",
          "Ada needs to update the machine this conversation runs on."}},
        {"unknown", std::nullopt, {"This conversation can't be opened right now", std::nullopt}},
        {"",
         "Ada",
         {"This conversation can't be opened right now", "Ask Ada — it's their conversation."}},
        {"Pending", std::nullopt, {"This conversation can't be opened right now", std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranscriptShareCopy::blocked(c.reason, c.by), c.words) << c.reason;
    // Pins the number of entries, so adding or dropping one shows up here and the cases above can
    // be brought up to date with it.
    EXPECT_EQ(TranscriptShareCopy::vocabulary().size(), 11);
}

// Failures are told apart by their code. A code with no sentence of its own falls back to the
// error's displayText().
TEST(ShareWording, AcceptAndGrantFailures) {
    // An empty name is treated as no name, so the sentence leaves the sharer out. With "Ada" the
    // same code says who took the share back.
    EXPECT_EQ(TranscriptShareCopy::acceptFailure(APIError(409, "share_over"), QString()),
              "This share isn't open any more.");
    EXPECT_EQ(
        TranscriptShareCopy::acceptFailure(APIError(409, "share_over"), QStringLiteral("Ada")),
        "Ada has taken this share back.");
    EXPECT_EQ(TranscriptShareCopy::acceptFailure(APIError(404, "not_found"), QStringLiteral("Ada")),
              "This share isn't there any more.");
    // The expected text is computed from the error itself, so this checks the fallback and not how
    // displayText() words it.
    const APIError other(500, "boom", QStringLiteral("it broke"));
    EXPECT_EQ(TranscriptShareCopy::acceptFailure(other, std::nullopt), other.displayText());

    struct Case {
        APIError error;
        QString sentence;
    };
    // For agent_too_old the error's own message wins when it has one, here "Update dev-box
    // first."; without a message the fixed sentence is used. viewer_not_found puts the typed
    // address into its sentence. already_shared has no sentence here and goes through
    // displayText().
    const Case cases[] = {
        {APIError(404, "viewer_not_found"),
         "Nobody at a@b.c uses Varnu. Ask them to sign up first — reading a shared conversation "
         "needs an account of their own."},
        {APIError(400, "viewer_is_owner"),
         "That's your own address — this conversation is already yours."},
        {APIError(409, "agent_too_old", QStringLiteral("Update dev-box first.")),
         "Update dev-box first."},
        {APIError(409, "agent_too_old"),
         "The machine this conversation runs on needs an update before it can be shared."},
        {APIError(400, "cli_without_transcript"),
         "Only Claude Code conversations can be shared so far."},
        {APIError(403, "not_workspace_owner"),
         "Only the person who started this conversation can share it."},
        {APIError(400, "invalid_body"), "That doesn't look like an email address."},
        {APIError(200, "already_shared", QStringLiteral("they can read it")),
         APIError(200, "already_shared", QStringLiteral("they can read it")).displayText()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranscriptShareCopy::grantFailure(c.error, "a@b.c"), c.sentence)
            << c.error.code.toStdString();
}

// Follows three shares through row(): an invitation with a request under way, an accepted share
// whose session has stopped, and a suspended one with neither a reason nor a sharer.
TEST(ShareWording, SidebarRow) {
    TranscriptShare invite = shareOf("s1", "w1", "pending", "pending");
    const SharedConversation pending = SharePresentation::row(invite, true);
    // The reason "pending" marks an invitation and not an obstacle, so the row is pending without
    // being blocked. It can't be opened either, since it hasn't been accepted.
    EXPECT_TRUE(pending.pending && pending.busy && !pending.blocked && !pending.openable);
    EXPECT_EQ(pending.line, "from Ada");
    // shareOf() sets no workspace facts, so the agent and the title take their fallback values.
    EXPECT_EQ(pending.cliAgent, "claude-code");
    EXPECT_EQ(pending.title, "Shared conversation");
    EXPECT_TRUE(pending.leaveHelp.startsWith("Turn it down. Ada"));
    EXPECT_EQ(
        pending.acceptHelp,
        "Start reading Ada's conversation. You can't type in it, and they aren't waiting on you.");

    // With workspace facts present the row uses their agent and title, and the title is trimmed: "
    // fix login " becomes "fix login".
    TranscriptShare stopped = shareOf("s2", "w2", "accepted", "session_not_live");
    stopped.workspace =
        SharedConversationFacts{"  fix login ", "codex", WorkspaceStatus::idle, "h1"};
    const SharedConversation row = SharePresentation::row(stopped, false);
    EXPECT_TRUE(row.blocked);
    // The line takes just the title of the block reason. The help joins the title and the second
    // sentence with one space and adds no full stop between them.
    EXPECT_EQ(row.line, "This conversation has stopped for now");
    EXPECT_EQ(row.help,
              "This conversation has stopped for now It comes back on its own when Ada "
              "starts it again. You can leave this tab open.");
    EXPECT_EQ(row.cliAgent, "codex");
    EXPECT_EQ(row.title, "fix login");

    // Suspended without a reason reads as readable, from its sharer.
    TranscriptShare paused = shareOf("s3", "w3", "suspended");
    // Without a sharer the texts say "someone". The status "suspended" alone doesn't block the
    // row; that takes a block reason.
    paused.grantedBy.reset();
    const SharedConversation quiet = SharePresentation::row(paused, false);
    EXPECT_FALSE(quiet.blocked);
    EXPECT_EQ(quiet.line, "from someone");
    EXPECT_EQ(quiet.help, "«Shared conversation», shared by someone — read only.");
}

TEST(ShareWording, ControlAndReaders) {
    using W = TranscriptSharesModel::Watchers;
    // The second argument is a count known without the readers list. It stands while there is no
    // list or the list hasn't loaded, so 0 and 4 come straight back.
    EXPECT_EQ(SharePresentation::count(std::nullopt, 0), 0);
    EXPECT_EQ(SharePresentation::count(W{{}, false, false, std::nullopt}, 4), 4);
    // Once the list has loaded its rows win over the other number: one row gives 1, although 7 was
    // passed.
    EXPECT_EQ(
        SharePresentation::count(W{{shareOf("a", "w", "pending")}, true, false, std::nullopt}, 7),
        1);
    // The third field marks a refused list. Its emptiness proves nothing about the readers, so the
    // count is unknown and neither 0 nor the 3 passed in.
    EXPECT_EQ(SharePresentation::count(W{{}, true, true, std::nullopt}, 3), std::nullopt);
    // Zero turns the control into an offer to share, and one takes the singular "person is".
    EXPECT_EQ(SharePresentation::controlHelp(0),
              "Nobody is reading this conversation. Share it, read-only.");
    EXPECT_EQ(SharePresentation::controlName(0), "Share this conversation");
    EXPECT_EQ(SharePresentation::controlHelp(1), "1 person is reading this conversation");
    EXPECT_EQ(SharePresentation::controlHelp(3), "3 people are reading this conversation");
    EXPECT_EQ(SharePresentation::controlName(3), "3 reading this conversation");

    // The name falls back in steps: a name of blanks gives way to the address, and with no viewer
    // there is nothing left but "someone".
    TranscriptShare r = shareOf("s1", "w1", "accepted");
    r.viewer = TranscriptSharePerson{"u_bob", "bob@x.io", QStringLiteral(" \t")};
    EXPECT_EQ(SharePresentation::readerName(r), "bob@x.io");
    r.viewer.reset();
    EXPECT_EQ(SharePresentation::readerName(r), "someone");
    struct Case {
        const char* status;
        const char* scope;
        std::optional<QString> suspended;
        const char* line;
    };
    // The scope changes the words of an accepted share: "whole" against "from_now". A suspended
    // share adds its reason after a dash, starting in lower case. A status with no wording, such
    // as "weird", is shown as it came.
    const Case cases[] = {
        {"pending", "whole", std::nullopt, "invited — hasn't opened it yet"},
        {"accepted", "whole", std::nullopt, "reading the whole conversation"},
        {"accepted", "from_now", std::nullopt, "reading from when they joined"},
        {"suspended", "whole", std::nullopt, "paused"},
        {"suspended", "whole", "agent_unreachable", "paused — the other machine isn't answering"},
        {"revoked", "whole", std::nullopt, "revoked"},
        {"weird", "whole", std::nullopt, "weird"},
    };
    for (const Case& c : cases) {
        // One share is reused for the whole table, so each pass sets all three fields; otherwise a
        // suspended reason would carry over into the next case.
        r.status = c.status;
        r.scope = c.scope;
        r.suspendedReason = c.suspended;
        EXPECT_EQ(SharePresentation::readerStatus(r), c.line) << c.status;
        // Just the status "accepted" counts as reading, so a paused or invited person does not.
        EXPECT_EQ(SharePresentation::readerReading(r), QString(c.status) == "accepted");
    }
}

// A null second argument stands for a pane that has no watcher yet. What it shows then depends on
// the share alone: a skeleton while nothing blocks it, a message once there is a reason.
TEST(ShareWording, PaneBeforeTheWatcher) {
    TranscriptShare s = shareOf("s1", "w1", "accepted");
    EXPECT_EQ(SharePresentation::pane(s, nullptr).kind,
              SharePresentation::PaneContent::Kind::skeleton);
    s.blockedReason = "agent_too_old";
    // The message has the same title and second sentence that blocked() gives for agent_too_old,
    // with the name taken from the share's sharer.
    EXPECT_EQ(SharePresentation::pane(s, nullptr),
              (SharePresentation::PaneContent{
                  SharePresentation::PaneContent::Kind::message, "Not ready on the other side",
                  "Ada needs to update the machine this conversation runs on."}));
    // The share still carries its block reason here, and the read-only help reads the same
    // regardless.
    EXPECT_EQ(SharePresentation::readOnlyHelp(s),
              "You are reading Ada's conversation. Nothing you do here reaches the CLI, and Ada is "
              "not waiting on you.");
    // Shows the sharer's address and not the name, which tells apart two people called the same.
    EXPECT_EQ(SharePresentation::sharedByHelp(s), "ada@varnu.dev");
    EXPECT_EQ(SharePresentation::dialogTitle("fix"), "Share «fix», read-only");
}

}  // namespace
}  // namespace varnu
