/*
 * Covers the sign-up form: the delayed check of the invite code, the email lock that a valid
 * invite can bring, and the submit itself. Typing a code shows it as being checked at once, but
 * the request goes out only after 350 ms without another change. The answer sets the invite state
 * and may fill and lock the email. Submitting validates locally first, then sends trimmed values
 * whatever the invite check said. The model and the fake service share one manual clock, so the
 * typing pause and the network delay are both advanced by hand.
 */
#include <gtest/gtest.h>

#include <memory>

#include "features/auth/SignUpModel.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

namespace varnu {
namespace {

using test::FakeAuthService;
using Invite = SignUpModel::InviteState;

class SignUpModelTest : public ::testing::Test {
protected:
    test::ManualClock clock;
    FakeAuthService service{clock};
    // Held by pointer so that a test can destroy it while requests are pending. It takes the clock
    // as well, to time the typing pause.
    std::unique_ptr<SignUpModel> model = std::make_unique<SignUpModel>(service, clock);

    // Sets each longer prefix in turn, as a text field would, and lets 100 ms pass after every
    // key, including the last. On return the pause has therefore already run for 100 ms.
    void type(const QString& text) {
        for (qsizetype i = 1; i <= text.size(); ++i) {
            model->setInviteCode(text.left(i));
            clock.advance(100ms);
        }
    }
    // The password has 13 characters, one above the minimum. The blanks around the email are there
    // to show that submit trims it.
    void fillValidForm() {
        model->setEmail(QStringLiteral("  New.Person@Example.com \n"));
        model->setPassword(QStringLiteral("correct horse"));
        model->setConfirm(QStringLiteral("correct horse"));
        model->setAccepted(true);
    }
};

TEST_F(SignUpModelTest, ABurstOfKeystrokesCostsOneCheckForTheFinalText) {
    type(QStringLiteral("ABCDE"));  // five keys 100 ms apart
    EXPECT_EQ(model->invite(), Invite::checking());
    // Five keys took 500 ms in total, longer than the 350 ms pause, yet nothing was sent: each key
    // starts the pause again.
    EXPECT_EQ(service.count(QStringLiteral("checkBetaInvite")), 0);
    clock.advance(249ms);  // 349 ms after the last key
    EXPECT_EQ(service.count(QStringLiteral("checkBetaInvite")), 0);
    // Completes 100 + 249 + 1 = 350 ms since the last key, the exact point at which the check goes
    // out.
    clock.advance(1ms);
    ASSERT_EQ(service.count(QStringLiteral("checkBetaInvite")), 1);
    EXPECT_EQ(service.last(QStringLiteral("checkBetaInvite"))->args,
              QStringList{QStringLiteral("ABCDE")});
    EXPECT_EQ(model->invite(), Invite::valid());
}

TEST_F(SignUpModelTest, CheckingShowsFromTheFirstKeystrokeAndTheCodeIsSentTrimmed) {
    // A blank code counts as no code, so the state stays idle.
    model->setInviteCode(QStringLiteral(" "));
    EXPECT_EQ(model->invite(), Invite::idle());
    model->setInviteCode(QStringLiteral(" \tVARNU-1\n"));
    EXPECT_EQ(model->invite(), Invite::checking());
    clock.advance(350ms);
    EXPECT_EQ(service.last(QStringLiteral("checkBetaInvite"))->args,
              QStringList{QStringLiteral("VARNU-1")});
}

TEST_F(SignUpModelTest, AnAnswerForAnOlderTextIsDropped) {
    service.delay = 1s;
    service.inviteAnswers = {{true, {}, QStringLiteral("old@example.com")},
                             {false, QStringLiteral("used"), {}}};
    model->setInviteCode(QStringLiteral("OLD"));
    clock.advance(350ms);  // the check for OLD is now in flight
    model->setInviteCode(QStringLiteral("NEW"));
    clock.advance(700ms);  // OLD's answer arrives while NEW waits for its own
    EXPECT_EQ(model->invite(), Invite::checking());
    EXPECT_EQ(model->lockedEmail(), std::nullopt);
    EXPECT_TRUE(model->email().isEmpty());
    clock.advance(1s);
    EXPECT_EQ(model->invite(),
              Invite::invalid(QStringLiteral("That invite has already been used.")));
}

TEST_F(SignUpModelTest, CodesWithCharactersThatCannotOccurAreRefusedWithoutARequest) {
    // Inner blanks, slashes and dots are refused by the model itself, with the wording of an
    // ordinary invalid code.
    for (const char* code : {"AB CD", "AB/CD", "AB.CD", "../x"}) {
        model->setInviteCode(QString::fromUtf8(code));
        clock.advance(350ms);
        EXPECT_EQ(model->invite(), Invite::invalid(QStringLiteral("That invite code isn't valid.")))
            << code;
    }
    EXPECT_EQ(service.count(QStringLiteral("checkBetaInvite")), 0);
    // Accented letters and non-ASCII digits are allowed, so the filter must not be narrowed to A-Z
    // and 0-9. The four refused codes sent nothing, which makes this the first request.
    model->setInviteCode(QStringLiteral("ÜBER-٣"));
    clock.advance(350ms);
    EXPECT_EQ(service.count(QStringLiteral("checkBetaInvite")), 1);
}

TEST_F(SignUpModelTest, AValidInviteWithAnAddressLocksTheEmailUntilTheCodeGoes) {
    service.inviteAnswers = {{true, {}, QStringLiteral("Invited@Example.com ")}};
    model->setEmail(QStringLiteral("typed@example.com"));
    model->setInviteCode(QStringLiteral("VARNU-OK"));
    clock.advance(350ms);
    EXPECT_EQ(model->invite(), Invite::valid());
    EXPECT_EQ(model->lockedEmail(), QStringLiteral("Invited@Example.com "));  // as received
    EXPECT_EQ(model->email(), QStringLiteral("Invited@Example.com "));
    model->setEmail(QStringLiteral("other@example.com"));  // read-only while locked
    EXPECT_EQ(model->email(), QStringLiteral("Invited@Example.com "));

    // Blanking the code removes the lock without waiting for the pause, as there is nothing to
    // check.
    model->setInviteCode(QStringLiteral("   "));
    EXPECT_EQ(model->invite(), Invite::idle());  // at once, no pause
    EXPECT_EQ(model->lockedEmail(), std::nullopt);
    EXPECT_EQ(model->email(), QStringLiteral("Invited@Example.com "));  // kept, now editable
    model->setEmail(QStringLiteral("mine@example.com"));
    EXPECT_EQ(model->email(), QStringLiteral("mine@example.com"));
}

TEST_F(SignUpModelTest, AValidInviteWithoutAnAddressLeavesTheEmailAlone) {
    // A valid invite with an empty address must not lock the field or overwrite what was typed.
    service.inviteAnswers = {{true, {}, QString()}};
    model->setEmail(QStringLiteral("typed@example.com"));
    model->setInviteCode(QStringLiteral("VARNU-OK"));
    clock.advance(350ms);
    EXPECT_EQ(model->invite(), Invite::valid());
    EXPECT_EQ(model->lockedEmail(), std::nullopt);
    EXPECT_EQ(model->email(), QStringLiteral("typed@example.com"));
}

TEST_F(SignUpModelTest, FailedChecksSayUnknownAndKeepTheLock) {
    service.inviteAnswers = {{true, {}, QStringLiteral("a@example.com")}};
    model->setInviteCode(QStringLiteral("VARNU-1"));
    clock.advance(350ms);
    ASSERT_TRUE(model->lockedEmail());

    // No retry time is given here, so the message falls back to 60s.
    service.failNext(QStringLiteral("checkBetaInvite"), FakeAuthService::api(429));
    // The code has to change for another check to start, hence the extra digit at each step.
    model->setInviteCode(QStringLiteral("VARNU-12"));
    clock.advance(350ms);
    EXPECT_EQ(model->invite(),
              Invite::unknown(QStringLiteral("Too many checks — try again in 60s.")));
    // A check that failed says nothing about the code, so the lock from the last real answer
    // stays.
    EXPECT_EQ(model->lockedEmail(), QStringLiteral("a@example.com"));

    service.failNext(QStringLiteral("checkBetaInvite"), FakeAuthService::api(0, "transport"));
    model->setInviteCode(QStringLiteral("VARNU-123"));
    clock.advance(350ms);
    EXPECT_EQ(model->invite(),
              Invite::unknown(QStringLiteral(
                  "Couldn't check that code right now. You can still try to sign up.")));

    // A refusal releases the lock.
    service.inviteAnswers = {{false, QStringLiteral("revoked"), {}}};
    model->setInviteCode(QStringLiteral("VARNU-1234"));
    clock.advance(350ms);
    EXPECT_EQ(model->invite(), Invite::invalid(QStringLiteral("That invite was revoked.")));
    EXPECT_EQ(model->lockedEmail(), std::nullopt);
}

TEST_F(SignUpModelTest, LocalChecksStopAtTheFirstProblemAndSendNothing) {
    model->setEmail(QStringLiteral("a@example.com"));
    model->setPassword(QStringLiteral("abc"));
    // The passwords differ as well, but the length check comes first and only its message shows.
    model->setConfirm(QStringLiteral("xyz"));
    model->submit();
    EXPECT_EQ(model->error(), QStringLiteral("Password must be at least 12 characters."));
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(service.count(QStringLiteral("signUp")), 0);
}

TEST_F(SignUpModelTest, SubmitSendsTrimmedValuesAndLeavesEmptyOptionalsOut) {
    fillValidForm();
    model->setInviteCode(QStringLiteral("  "));
    model->setDisplayName(QStringLiteral(" \n"));
    model->submit();
    ASSERT_EQ(service.count(QStringLiteral("signUp")), 1);
    EXPECT_EQ(
        service.last(QStringLiteral("signUp"))->args,
        (QStringList{QStringLiteral("New.Person@Example.com"), QStringLiteral("correct horse"),
                     QStringLiteral("<none>"), QStringLiteral("<none>")}));
    EXPECT_TRUE(model->done());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->sentAddress(), QStringLiteral("New.Person@Example.com"));
}

TEST_F(SignUpModelTest, AnInvalidOrUnknownInviteStillSubmitsAndTheServerDecides) {
    // Leaves the invite state unknown before the form is submitted.
    service.failNext(QStringLiteral("checkBetaInvite"), FakeAuthService::api(500));
    model->setInviteCode(QStringLiteral("VARNU-X"));
    clock.advance(350ms);
    fillValidForm();
    model->setDisplayName(QStringLiteral(" Ada "));
    model->submit();
    // Skips email and password to compare just the display name, trimmed, and the code, which is
    // sent although its check failed.
    EXPECT_EQ(service.last(QStringLiteral("signUp"))->args.mid(2),
              (QStringList{QStringLiteral("Ada"), QStringLiteral("VARNU-X")}));
}

TEST_F(SignUpModelTest, EmailMismatchShowsInTheNoteAndTheInviteHint) {
    AuthFailure f = FakeAuthService::api(400, "invite_invalid");
    // The specific cause travels in the body reason, next to the general code. The reason picks
    // the sentence.
    f.bodyReason = QStringLiteral("email_mismatch");
    service.failNext(QStringLiteral("signUp"), f);
    fillValidForm();
    model->submit();
    const QString text = QStringLiteral("This invite is tied to a different email address.");
    EXPECT_EQ(model->error(), text);
    // The invite state takes the same text although no code was typed in this test.
    EXPECT_EQ(model->invite(), Invite::invalid(text));
    EXPECT_FALSE(model->done());
    EXPECT_EQ(model->password(), QStringLiteral("correct horse"));  // fields kept
    // Editing keeps the note; only the next submit clears it.
    model->setDisplayName(QStringLiteral("x"));
    EXPECT_EQ(model->error(), text);
}

TEST_F(SignUpModelTest, ASecondSubmitWhileBusySendsNothing) {
    service.delay = 1s;
    fillValidForm();
    model->submit();
    // Ignored, because the first submit is still waiting for its answer.
    model->submit();
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(service.count(QStringLiteral("signUp")), 1);
    clock.advance(1s);
    EXPECT_TRUE(model->done());
}

TEST_F(SignUpModelTest, TheScreenGoingAwayDuringACheckOrASignUpIsSafe) {
    service.delay = 1s;
    model->setInviteCode(QStringLiteral("VARNU-1"));
    clock.advance(350ms);
    fillValidForm();
    // The invite check and the sign-up are now both pending, each due 1 s after it was sent, and
    // the 2 s advance below covers both.
    model->submit();
    model.reset();
    clock.advance(2s);  // both answers arrive for a screen that is gone
    EXPECT_EQ(service.count(QStringLiteral("signUp")), 1);
}

}  // namespace
}  // namespace varnu
