/*
 * Runs the invitation screen and its inbox against a fake auth service. A token, given at the
 * start or pasted, loads a preview; from there the user accepts, or is sent to sign in. In the
 * second case the signal signInNeeded carries the token to the inbox, which hides the sheet and
 * keeps the token until sessionAppeared() brings it back. Results are read straight after each
 * call, so the tests rely on the fake service answering before the call returns. The last two
 * tests cover the static functions that word refusals and sentences, and need no inbox or running
 * service.
 */
#include <gtest/gtest.h>

#include "features/auth/InvitationAcceptModel.h"
#include "features/auth/InvitationInbox.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using test::FakeAuthService;
using AcceptStage = InvitationAcceptModel::Stage;
// Has mixed case, "_" and "-", so any case-folding or narrower alphabet in the link parser would
// show up as a changed or refused token.
const QString kToken = QStringLiteral("AbCdEfGhIjKlMnOpQrSt_-12");

// Without an account id, currentAccount stays unset. With one, the account is named "Old Org", the
// name the joined test expects from previousAccountName().
MeResponse signedInAs(QString email, std::optional<QString> accountId = {}) {
    MeResponse me;
    me.user.id = QStringLiteral("u1");
    me.user.email = std::move(email);
    if (accountId) {
        AccountSummary a;
        a.id = *accountId;
        a.name = QStringLiteral("Old Org");
        me.currentAccount = a;
    }
    return me;
}

// The invitation screen and the inbox as the sheet wires them together.
class InvitationTest : public ::testing::Test {
protected:
    // Must stay above the service, which is constructed from it: members are initialised in the
    // order they are declared.
    test::ManualClock clock;
    FakeAuthService service{clock};
    InvitationInbox inbox;
    // Declared last so that it is destroyed first, while the service and the inbox it is connected
    // to still exist.
    std::unique_ptr<InvitationAcceptModel> screen;

    // Replaces the current screen, so a reference returned by an earlier call dangles after this
    // one. Tests that loop take a fresh reference on each pass.
    InvitationAcceptModel& open(std::optional<QString> token) {
        screen = std::make_unique<InvitationAcceptModel>(service, std::move(token));
        // Connected before start(), so a signal sent while starting would reach the inbox as well.
        // Both objects live on the same thread, so the inbox has already reacted when the emitting
        // call returns. The connection ends when the screen is replaced.
        QObject::connect(screen.get(), &InvitationAcceptModel::signInNeeded, &inbox,
                         &InvitationInbox::stepAsideForSignIn);
        inbox.setPresented(true);
        screen->start();
        return *screen;
    }
};

TEST_F(InvitationTest, APastedLinkOpensItsInvitationAndNothingElseIsSent) {
    InvitationAcceptModel& m = open(std::nullopt);
    EXPECT_EQ(m.stage(), AcceptStage::needsLink);
    // Blank text counts as nothing pasted yet, so it raises no complaint.
    m.setPasted(QStringLiteral("   "));
    EXPECT_FALSE(m.pasteLooksWrong());
    m.setPasted(QStringLiteral("https://app.varnu.dev/invitations/short"));
    EXPECT_TRUE(m.pasteLooksWrong());
    EXPECT_FALSE(m.canOpenPasted());
    // Called although canOpenPasted() is false: it must do nothing, which the preview count of 0
    // confirms.
    m.openPasted();
    EXPECT_EQ(service.count(QStringLiteral("invitationPreview")), 0);
    // The angle brackets that mail programs put around links must not end up in the token. The
    // argument list checked below has to be exactly the bare token.
    m.setPasted(QStringLiteral("<https://app.varnu.dev/invitations/") + kToken +
                QStringLiteral(">"));
    m.openPasted();
    EXPECT_EQ(service.last(QStringLiteral("invitationPreview"))->args, QStringList{kToken});
    // Opening a link also empties the paste field.
    EXPECT_EQ(m.pasted(), QString());
    EXPECT_EQ(m.stage(), AcceptStage::loaded);
}

// An invitation the person opened before signing in is still there after the sign-in:
// whichever way the screen hands them to sign-in, the inbox holds the shown invitation and
// brings the sheet back with it.
TEST_F(InvitationTest, TheShownInvitationIsHeldAcrossEverySignIn) {
    // Each entry first puts the service into the state it needs and then takes one route to
    // sign-in. They run after the preview has loaded, so the change of session happens while the
    // invitation is on screen.
    const struct {
        const char* how;
        std::function<void(InvitationAcceptModel&)> act;
    } ways[] = {
        {"no session, Sign in",
         [this](InvitationAcceptModel& m) {
             service.phaseKind = AppPhase::Kind::SignedOut;
             m.signIn();
         }},
        {"signed in as someone else, Sign out",
         [this](InvitationAcceptModel& m) {
             service.signedIn = signedInAs(QStringLiteral("other@varnu.dev"));
             m.signOutAndHold();
         }},
        {"the session ended during accept",
         [this](InvitationAcceptModel& m) {
             service.signedIn = signedInAs(QStringLiteral("demo@varnu.dev"));
             // Makes the accept itself answer 401, so here it is the model that discovers the
             // ended session, not the user who asks to sign in.
             service.failNext(QStringLiteral("acceptInvitation"), FakeAuthService::api(401));
             m.accept();
         }},
    };
    for (const auto& way : ways) {
        // The previous pass leaves the inbox presented and holding the token. Without this reset
        // the checks below could pass on leftovers.
        inbox.finish();
        // Opened without a token, so the inbox can learn it only from the signal the screen sends.
        InvitationAcceptModel& m = open(std::nullopt);
        m.setPasted(kToken);
        m.openPasted();
        way.act(m);
        EXPECT_FALSE(inbox.isPresented()) << way.how;
        EXPECT_EQ(inbox.token(), kToken) << way.how;
        inbox.sessionAppeared();
        EXPECT_TRUE(inbox.isPresented()) << way.how;
        EXPECT_EQ(inbox.token(), kToken) << way.how;

        // The sheet comes back with the invitation and loads it for accepting.
        service.phaseKind = AppPhase::Kind::Ready;
        // A second model built from nothing but the inbox's token, as a sheet that reopens would
        // be. It is not connected to the inbox.
        InvitationAcceptModel again(service, inbox.token());
        again.start();
        EXPECT_EQ(again.stage(), AcceptStage::loaded) << way.how;
        EXPECT_EQ(service.last(QStringLiteral("invitationPreview"))->args, QStringList{kToken});
    }
}

TEST_F(InvitationTest, InboxStepsAsideOnlyWithATokenAndForgetsItWhenDismissed) {
    inbox.setPresented(true);
    // Without a token there is nothing to hold, so the sheet stays up, and the session that
    // appears next does not invent one.
    inbox.stepAsideForSignIn(std::nullopt);
    EXPECT_TRUE(inbox.isPresented());
    inbox.sessionAppeared();
    EXPECT_EQ(inbox.token(), std::nullopt);

    inbox.stepAsideForSignIn(kToken);
    inbox.dismissed();  // the sheet going away while a sign-in is awaited keeps it
    EXPECT_EQ(inbox.token(), kToken);
    // Ends the wait for sign-in. The same dismissed() call that kept the token two steps earlier
    // now drops it.
    inbox.sessionAppeared();
    inbox.dismissed();
    EXPECT_EQ(inbox.token(), std::nullopt);
    EXPECT_FALSE(inbox.isPresented());
}

// The screen says the organisation is current only when the reloaded user says so.
TEST_F(InvitationTest, JoinedSaysCurrentOnlyWhenTheReloadConfirmsTheSwitch) {
    // acceptedId is the account the accept returns, currentAfter the current account once the user
    // is reloaded. In the second row the switch itself succeeds, but the reload still names
    // acc_old, so the outcome is switchFailed. With no account id there is nothing to switch to,
    // which gives notAsked.
    const struct {
        std::optional<QString> acceptedId;
        std::optional<QString> currentAfter;
        bool switchFails;
        InvitationAcceptModel::Joined joined;
    } cases[] = {
        {QStringLiteral("acc_new"), QStringLiteral("acc_new"), false,
         InvitationAcceptModel::Joined::current},
        {QStringLiteral("acc_new"), QStringLiteral("acc_old"), false,
         InvitationAcceptModel::Joined::switchFailed},
        {QStringLiteral("acc_new"), QStringLiteral("acc_old"), true,
         InvitationAcceptModel::Joined::switchFailed},
        {std::nullopt, QStringLiteral("acc_old"), false, InvitationAcceptModel::Joined::notAsked},
    };
    for (const auto& c : cases) {
        // Set again on every pass so that each starts in acc_old. The address is in mixed case
        // here and in lower case after the reload, and the accept still reaches joined.
        service.signedIn = signedInAs(QStringLiteral("Demo@Varnu.dev"), QStringLiteral("acc_old"));
        service.afterReload = signedInAs(QStringLiteral("demo@varnu.dev"), c.currentAfter);
        service.acceptedAccountId = c.acceptedId;
        if (c.switchFails)
            service.failNext(QStringLiteral("switchAccount"), FakeAuthService::api(500));
        InvitationAcceptModel& m = open(kToken);
        m.accept();
        // Holds for the failed switches too: the invitation is accepted by then, and the switch
        // affects only joined().
        EXPECT_EQ(m.stage(), AcceptStage::joined);
        EXPECT_EQ(m.joined(), c.joined);
        EXPECT_EQ(m.previousAccountName(), QStringLiteral("Old Org"));
    }
    EXPECT_EQ(InvitationAcceptModel::joinedSentence(QStringLiteral("Acme"),
                                                    InvitationAcceptModel::Joined::current),
              QStringLiteral("Acme is now your current organisation."));
    // Leaves the wording of the failure free but forbids it to claim that the switch happened.
    EXPECT_FALSE(InvitationAcceptModel::joinedSentence(QStringLiteral("Acme"),
                                                       InvitationAcceptModel::Joined::switchFailed)
                     .contains(u"is now your current"));
}

TEST_F(InvitationTest, AGoneOrUsedInvitationIsLoadedAgainAfterTheRefusal) {
    service.signedIn = signedInAs(QStringLiteral("demo@varnu.dev"));
    InvitationAcceptModel& m = open(kToken);
    // A copy of the loaded preview with a new status, queued as the answer to the next load. It
    // must come after open(), because the copy is taken from the preview that open() loaded.
    InvitationPreview used = *m.preview();
    used.status = QStringLiteral("accepted");
    service.previews.append(used);
    AuthFailure f = FakeAuthService::api(409, QStringLiteral("invitation_not_pending"));
    // Supplies the end of the sentence, "already accepted". Without a body status the text ends in
    // "already closed", as the refusal table below shows.
    f.bodyStatus = QStringLiteral("accepted");
    service.failNext(QStringLiteral("acceptInvitation"), f);
    m.accept();
    EXPECT_EQ(m.refusal()->text,
              QStringLiteral("This invitation is no longer open — it was already accepted."));
    // The accept's own error does not change the preview, so the new status proves that the model
    // loaded the invitation again.
    EXPECT_EQ(m.preview()->status, QStringLiteral("accepted"));
    EXPECT_FALSE(m.working());
}

TEST(InvitationRefusal, EveryRefusalOfTheAcceptIsOneSentence) {
    // Filled by position: organisation, inviter, invited address, role and status, then two fields
    // left empty and false.
    const InvitationPreview preview{QStringLiteral("Acme"),
                                    QStringLiteral("Ada"),
                                    QStringLiteral("inv@varnu.dev"),
                                    QStringLiteral("member"),
                                    QStringLiteral("pending"),
                                    std::nullopt,
                                    false};
    auto api = [](int status, const char* code, std::optional<QString> account = {},
                  std::optional<QString> bodyStatus = {}) {
        AuthFailure f = FakeAuthService::api(status, QString::fromLatin1(code));
        f.bodyAccountName = std::move(account);
        f.bodyStatus = std::move(bodyStatus);
        return f;
    };
    using R = InvitationAcceptModel::Refusal;
    // Statuses 0, 401, 404, 410 and 423 decide on their own, which is why most of those rows carry
    // the meaningless code "x". For 403 and 409 the code chooses the sentence, and an unknown code
    // such as "conflict" is handed back as it came. Details that are absent get neutral words: an
    // empty account name becomes "another organisation", and without a preview the 410 text says
    // "whoever invited you" instead of "Ada". The 404 text does not name the inviter even with a
    // preview.
    const struct {
        AuthFailure failure;
        bool withPreview;
        std::optional<QString> signedInAs;
        R refusal;
    } cases[] = {
        {api(0, "transport"),
         true,
         {},
         {"transport", "Can't reach Varnu. Nothing was accepted; try again in a moment."}},
        {api(401, "x"),
         true,
         {},
         {"unauthenticated",
          "Your session ended before this went through. Sign in again — the "
          "invitation is still here."}},
        {api(403, "email_mismatch"),
         true,
         QStringLiteral("me@varnu.dev"),
         {"email_mismatch",
          "This invitation is for inv@varnu.dev, but you're signed in as "
          "me@varnu.dev. Sign out and sign back in with that address."}},
        {api(403, "email_mismatch"),
         false,
         {},
         {"email_mismatch",
          "This invitation is for another address, but you're signed in as a "
          "different account. Sign out and sign back in with that address."}},
        {api(403, "forbidden"), true, {}, {"forbidden", "forbidden"}},
        {api(404, "x"),
         true,
         {},
         {"not_found",
          "This invitation no longer exists. Ask whoever invited you to send a new "
          "one."}},
        {api(409, "already_in_org", QStringLiteral("Side")),
         true,
         {},
         {"already_in_org",
          "You're already part of “Side”. Leave that organisation first, then "
          "accept this invitation."}},
        {api(409, "already_in_org", QStringLiteral("")),
         true,
         {},
         {"already_in_org",
          "You're already part of another organisation. Leave that "
          "organisation first, then accept this invitation."}},
        {api(409, "invitation_not_pending"),
         true,
         {},
         {"invitation_not_pending", "This invitation is no longer open — it was already closed."}},
        {api(409, "conflict"), true, {}, {"conflict", "conflict"}},
        {api(410, "x"),
         false,
         {},
         {"invitation_expired",
          "This invitation expired while it was open. Ask whoever invited "
          "you for a new one."}},
        {api(410, "x"),
         true,
         {},
         {"invitation_expired",
          "This invitation expired while it was open. Ask Ada for a new "
          "one."}},
        {api(423, "x"),
         true,
         {},
         {"account_suspended", "That organisation is suspended, so nobody can join it right now."}},
    };
    // The preview is passed or withheld per row, since describe() must also work when none was
    // loaded.
    for (const auto& c : cases)
        EXPECT_EQ(
            InvitationAcceptModel::describe(
                c.failure, c.withPreview ? std::optional(preview) : std::nullopt, c.signedInAs),
            c.refusal)
            << c.failure.status << " " << c.failure.code.toStdString();
}

TEST(InvitationTexts, HeadlineRoleAndClosedSentences) {
    // The status has a capital P on purpose: it matches no known status, so closedSentence quotes
    // it unchanged.
    InvitationPreview p{QStringLiteral("Acme"),
                        QStringLiteral("Ada"),
                        QStringLiteral("e"),
                        QStringLiteral("owner"),
                        QStringLiteral("Pending"),
                        std::nullopt,
                        false};
    EXPECT_EQ(InvitationAcceptModel::headline(p),
              QStringLiteral("Ada invited you to join Acme on Varnu as an owner."));
    // "owner" takes an article, as in "as an owner", while "billing" goes without one.
    EXPECT_EQ(InvitationAcceptModel::roleSentence(QStringLiteral("billing")),
              QStringLiteral("as billing"));
    EXPECT_EQ(InvitationAcceptModel::closedSentence(p),
              QStringLiteral("This invitation is no longer open — the server calls it “Pending”."));
    p.status = QStringLiteral("revoked");
    EXPECT_EQ(InvitationAcceptModel::closedSentence(p),
              QStringLiteral("This invitation was revoked by Ada. Ask for a new one."));
}

}  // namespace
}  // namespace varnu
