// The rules of the invites tab that hold without a server: how a code's status reads, what
// its row offers, its hint, the note's limit and how each failure reads.
#include <gtest/gtest.h>

#include "features/team/InvitesModel.h"
#include "platform/Deadline.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

// Kind, label and actions are checked one by one because they don't always agree. An empty status
// has the pending kind and label, yet offersActions refuses it, while an absent status counts as
// pending in all three. Deriving the actions from the kind alone would therefore break the third
// row.
TEST(InviteRulesTest, StatusReadsAsAChipAndDecidesTheRowsActions) {
    using K = InviteState::Kind;
    struct Case {
        std::optional<QString> status;
        K kind;
        // Read with fromLatin1 below, so a label added here must stay within Latin-1.
        const char* label;
        bool actions;
    };
    const Case cases[] = {
        {std::nullopt, K::pending, "pending", true},
        {QStringLiteral("pending"), K::pending, "pending", true},
        // An empty status reads as pending on the chip, but offers nothing.
        {QString(""), K::pending, "pending", false},
        {QStringLiteral("redeemed"), K::redeemed, "redeemed", false},
        {QStringLiteral("revoked"), K::revoked, "revoked", false},
        // Exact words only: anything else is shown as sent and offers nothing.
        {QStringLiteral("Pending"), K::unknown, "Pending", false},
        {QStringLiteral(" pending"), K::unknown, " pending", false},
        {QStringLiteral("expired"), K::unknown, "expired", false},
    };
    for (const Case& c : cases) {
        const InviteState state = InviteState::of(c.status);
        // An absent status has no text to print, so it gets a name of its own; dereferencing the
        // empty optional would be undefined behaviour.
        const std::string name = c.status ? c.status->toStdString() : "<absent>";
        EXPECT_EQ(state.kind, c.kind) << name;
        EXPECT_EQ(state.label(), QString::fromLatin1(c.label)) << name;
        EXPECT_EQ(InviteState::offersActions(c.status), c.actions) << name;
    }
    // Both words give the unknown kind, so equality has to compare the word that was sent as well:
    // x equals x but differs from y.
    EXPECT_EQ(InviteState::of(QStringLiteral("x")), InviteState::of(QStringLiteral("x")));
    EXPECT_NE(InviteState::of(QStringLiteral("x")), InviteState::of(QStringLiteral("y")));
}

TEST(InviteRulesTest, HintNamesTheRedeemerFirstThenTheAddressThenTheNote) {
    struct Case {
        std::optional<QString> email;
        std::optional<QString> redeemer;
        std::optional<QString> note;
        const char* hint;
    };
    // Without a redeemer the hint starts with "Sent to" and the address, or with "Open link" when
    // there is none. A note follows after a middle dot. An empty note counts as no note, so no
    // separator is left dangling.
    const Case cases[] = {
        {QStringLiteral("a@x.dev"), QStringLiteral("b@x.dev"), std::nullopt, "Redeemed by b@x.dev"},
        {QStringLiteral("a@x.dev"), std::nullopt, QStringLiteral("met at the meetup"),
         "Sent to a@x.dev · met at the meetup"},
        {std::nullopt, std::nullopt, QStringLiteral("for Sam"), "Open link · for Sam"},
        {std::nullopt, std::nullopt, QString(""), "Open link"},
        {std::nullopt, std::nullopt, std::nullopt, "Open link"},
    };
    for (const Case& c : cases) {
        BetaInvite invite;
        invite.id = "bi";
        invite.code = "CODE";
        invite.email = c.email;
        invite.note = c.note;
        // The second value, "B", appears in no expected hint: the redeemer is shown by the first
        // value, the address.
        if (c.redeemer)
            invite.redeemedBy = BetaInviteRedeemer{*c.redeemer, QStringLiteral("B")};
        // The middle dot lies outside ASCII, so the expected text is decoded as UTF-8.
        EXPECT_EQ(InviteState::hint(invite), QString::fromUtf8(c.hint));
    }
}

// A QString is measured in UTF-16 units, so cutting by its size could split an emoji or part a
// letter from its accent. Both functions have to work on whole grapheme clusters instead.
TEST(InviteRulesTest, TheNoteLimitCountsWhatAPersonSeesAsOneCharacter) {
    const QString family =
        QStringLiteral("👨‍👩‍👧‍👦");     // one emoji of seven code points
    // The escape keeps the two code points apart; a single precomposed letter would not test
    // combining at all.
    const QString accented = QStringLiteral("e\u0301");  // e and a combining acute
    const QString flag = QStringLiteral("🇫🇷");           // two regional indicators
    struct Case {
        QString text;
        int limit;
        QString kept;
        // Counts the whole text, not the kept part, so a count above the limit means something was
        // cut.
        qsizetype count;
    };
    // In the third row 119 letters and the family make 120 graphemes, so only the b is dropped and
    // the count is 121. The family takes 11 UTF-16 units, so a cut at 120 units would have left
    // half a surrogate pair. Two flags are four regional indicators in a row, paired from the
    // left, so a limit of 1 keeps one whole flag.
    const Case cases[] = {
        {QString(121, u'a'), 120, QString(120, u'a'), 121},
        {QString(120, u'a'), 120, QString(120, u'a'), 120},
        {QString(119, u'a') + family + u'b', 120, QString(119, u'a') + family, 121},
        {family.repeated(3), 2, family.repeated(2), 3},
        {accented.repeated(5), 4, accented.repeated(4), 5},
        {flag + flag, 1, flag, 2},
        {QString(), 120, QString(), 0},
        {QStringLiteral("abc"), 0, QString(), 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InvitesModel::firstGraphemes(c.text, c.limit), c.kept) << c.text.toStdString();
        EXPECT_EQ(InvitesModel::graphemeCount(c.text), c.count) << c.text.toStdString();
    }
}

TEST(InviteRulesTest, MintAndRevokeFailuresReadByCode) {
    WireErrorBody registered;
    registered.reason = QStringLiteral("registered");
    WireErrorBody invited;
    invited.reason = QStringLiteral("invited");
    WireErrorBody other;
    other.reason = QStringLiteral("blocked");
    // The describe functions take an exception_ptr, so each error is wrapped without being thrown
    // here. Leaving out retry or body builds an answer that carried none, which differs from a
    // retry of 0.
    const auto api = [](qint64 status, const char* code, std::optional<qint64> retry = {},
                        std::optional<WireErrorBody> body = {}) {
        return std::make_exception_ptr(
            APIError(status, code, std::nullopt, retry, std::nullopt, std::move(body)));
    };
    // Expected both when the body gives an unlisted reason and when there is no body, so a new
    // reason still gets a sentence that holds.
    const QString general = QStringLiteral(
        "That address is already registered, or already holds a pending invite. It doesn't need "
        "a new code.");
    struct Case {
        std::exception_ptr error;
        QString sentence;
    };
    // The reason in the body picks the sentence for already_known. A retry of 30 is quoted as
    // "30s", while 0 reads like an absent one, so nobody is told to wait 0s. In the last row the
    // 401 decides, whatever code comes with it.
    const Case mint[] = {
        {api(409, "already_known", {}, registered),
         "That address already has a Varnu account — they can sign in without an invite."},
        {api(409, "already_known", {}, invited),
         "That address already has a pending invite. Copy its link from the list below rather "
         "than spending another one."},
        {api(409, "already_known", {}, other), general},
        {api(409, "already_known"), general},
        {api(409, "no_quota"),
         "You're out of invites. Revoking a pending one gives that invite back; otherwise more "
         "are granted over time."},
        {api(429, "rate_limited", 30), "That's too many invites in a row. Try again in 30s."},
        {api(429, "rate_limited", 0),
         "That's too many invites in a row. Wait a moment, then try again."},
        {api(429, "rate_limited"),
         "That's too many invites in a row. Wait a moment, then try again."},
        {api(400, "invalid_body"),
         "That email address doesn't look right. Fix it, or clear the field for a link you can "
         "hand over yourself."},
        {std::make_exception_ptr(DeadlineExceeded(std::chrono::seconds(20))),
         "Varnu didn't answer in time. Check your connection, then try again."},
        {api(401, "not_pending"), "Your session ended. Sign in again to continue."},
    };
    for (const Case& c : mint)
        EXPECT_EQ(InvitesModel::describeMint(c.error), c.sentence);
    // The same code can read differently here than for minting: no_quota has no sentence of its
    // own when revoking and comes out as the bare code.
    const Case revoke[] = {
        {api(409, "not_pending"),
         "That invite isn't pending any more — somebody has used it, or it was already revoked. "
         "Refresh to see where it stands."},
        {api(404, "not_found"), "That invite is already gone. Refresh the list."},
        {api(409, "no_quota"), "no_quota"},
        {std::make_exception_ptr(DeadlineExceeded(std::chrono::seconds(20))),
         "Varnu didn't answer in time. Check your connection, then try again."},
    };
    for (const Case& c : revoke)
        EXPECT_EQ(InvitesModel::describeRevoke(c.error), c.sentence);
}

}  // namespace
}  // namespace varnu
