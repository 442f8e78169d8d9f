/*
 * Walks a PasswordResetModel through its request, sent and confirm stages and checks what it
 * sends, which error it shows and when it hands control back. Tests build the model through a
 * fixture helper that connects it to a fake auth service and records what the leave callback
 * receives. With no delay set, the fake's answer has landed by the time the call returns. Once a
 * delay is set, it lands when the manual clock is advanced that far, which lets a test act while a
 * request is in flight.
 */
#include <gtest/gtest.h>

#include <memory>

#include "features/auth/PasswordResetModel.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""s;

namespace varnu {
namespace {

using test::FakeAuthService;
using ResetStage = PasswordResetModel::Stage;

const QString kResetToken = QStringLiteral("tok_abcdefghijklmnopqrstu");  // 24 characters
// At 15 characters this clears the 12-character minimum, so a failure in a test that uses it for
// both fields has another cause.
const QString kPassword = QStringLiteral("new password 12");

class PasswordResetModelTest : public ::testing::Test {
protected:
    // Declared first because the service is built from it and members are initialised in
    // declaration order.
    test::ManualClock clock;
    FakeAuthService service{clock};
    // One entry per call of the leave callback; nullopt stands for leaving without a note.
    std::vector<std::optional<QString>> leaves;
    // The token decides the opening stage: nullopt starts at request, while an engaged value, even
    // an empty string, starts at confirm.
    std::unique_ptr<PasswordResetModel> make(std::optional<QString> token) {
        return std::make_unique<PasswordResetModel>(
            service, token, [this](std::optional<QString> note) { leaves.push_back(note); });
    }
    void fillConfirm(PasswordResetModel& m) {
        m.setPassword(kPassword);
        m.setConfirm(kPassword);
    }
};

TEST_F(PasswordResetModelTest, RequestSendsTheTrimmedAddressAndNamesItOnTheSentStage) {
    auto m = make(std::nullopt);
    EXPECT_EQ(m->stage(), ResetStage::request);
    // Spaces trim down to nothing, so the model reports the error itself and the fake sees no
    // call.
    m->setEmail(QStringLiteral("   "));
    m->requestLink();
    EXPECT_EQ(m->error(), QStringLiteral("Enter your email address."));
    EXPECT_FALSE(m->busy());
    EXPECT_EQ(service.count(QStringLiteral("requestPasswordReset")), 0);

    m->setEmail(QStringLiteral("  me@example.com\n"));
    m->requestLink();
    EXPECT_EQ(service.last(QStringLiteral("requestPasswordReset"))->args,
              QStringList{QStringLiteral("me@example.com")});
    EXPECT_EQ(m->stage(), ResetStage::sent);
    EXPECT_EQ(m->sentTo(), QStringLiteral("me@example.com"));
    EXPECT_EQ(m->error(), std::nullopt);
}

TEST_F(PasswordResetModelTest, ARequestThatSucceedsLateStillMovesToSent) {
    service.delay = 1s;
    auto m = make(std::nullopt);
    m->setEmail(QStringLiteral("me@example.com"));
    m->requestLink();
    m->requestLink();  // busy: ignored
    EXPECT_EQ(service.count(QStringLiteral("requestPasswordReset")), 1);
    // Asking for the confirm stage while the request is pending must not keep the late answer from
    // ending on sent.
    m->openConfirm();
    clock.advance(1s);
    EXPECT_EQ(m->stage(), ResetStage::sent);
    EXPECT_FALSE(m->busy());
}

TEST_F(PasswordResetModelTest, RequestFailuresKeepTheStage) {
    // The third argument is the retry time in seconds, which comes back in the message as "30s".
    service.failNext(QStringLiteral("requestPasswordReset"),
                     FakeAuthService::api(429, "rate_limited", 30));
    auto m = make(std::nullopt);
    m->setEmail(QStringLiteral("me@example.com"));
    m->requestLink();
    EXPECT_EQ(m->stage(), ResetStage::request);
    EXPECT_EQ(m->error(), QStringLiteral("Too many attempts — try again in 30s."));
    EXPECT_FALSE(m->busy());
}

TEST_F(PasswordResetModelTest, TheTokenIsCheckedFirstThenTheLengthThenTheMatch) {
    auto m = make(std::nullopt);
    m->openConfirm();
    // All three inputs are bad here: a 19-character token, a short password and a mismatch. Only
    // the token error may show.
    m->setLink(QStringLiteral("https://app.varnu.dev/reset-password?token=") + QString(19, 'x'));
    m->setPassword(QStringLiteral("short"));
    m->setConfirm(QStringLiteral("different"));
    m->savePassword();
    EXPECT_EQ(m->error(), QStringLiteral("That doesn't look like a reset link. Paste the whole "
                                         "link from the email."));
    // The token has to be cut out of a link with blanks around it and another parameter after it.
    m->setLink(QStringLiteral(" https://app.varnu.dev/reset-password?token=") + kResetToken +
               QStringLiteral("&utm=x \n"));
    m->savePassword();
    EXPECT_EQ(m->error(), QStringLiteral("Password must be at least 12 characters."));
    // Exactly 12 characters, so the length check passes at its lower bound. The confirmation
    // differs only in the case of its last letter, which must count as a mismatch.
    m->setPassword(QStringLiteral("abcdefghijkl"));
    m->setConfirm(QStringLiteral("abcdefghijkL"));
    m->savePassword();
    EXPECT_EQ(m->error(), QStringLiteral("Passwords don't match."));
    EXPECT_EQ(service.count(QStringLiteral("confirmPasswordReset")), 0);

    m->setConfirm(QStringLiteral("abcdefghijkl"));
    m->savePassword();
    EXPECT_EQ(service.last(QStringLiteral("confirmPasswordReset"))->args,
              (QStringList{kResetToken, QStringLiteral("abcdefghijkl")}));
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0], QStringLiteral("Password updated — sign in with your new one."));
}

TEST_F(PasswordResetModelTest, ARouteTokenOpensConfirmWithoutTheLinkField) {
    auto m = make(kResetToken);
    EXPECT_EQ(m->stage(), ResetStage::confirm);
    EXPECT_TRUE(m->tokenFromLink());
    m->requestNewLink();
    EXPECT_EQ(m->stage(), ResetStage::request);
    EXPECT_TRUE(m->link().isEmpty());
    EXPECT_FALSE(m->tokenFromLink());
}

TEST_F(PasswordResetModelTest, AnEmptyRouteTokenStillHidesTheFieldAndFailsTheTokenCheck) {
    // An engaged optional holding an empty string, which is not the same as nullopt.
    auto m = make(QString());
    EXPECT_EQ(m->stage(), ResetStage::confirm);
    EXPECT_TRUE(m->tokenFromLink());
    // Valid passwords leave the token as the only thing that can fail.
    fillConfirm(*m);
    m->savePassword();
    EXPECT_EQ(m->error(), QStringLiteral("That doesn't look like a reset link. Paste the whole "
                                         "link from the email."));
}

TEST_F(PasswordResetModelTest, AnExpiredTokenKeepsTheStageAndThePasswords) {
    service.failNext(QStringLiteral("confirmPasswordReset"),
                     FakeAuthService::api(400, "invalid_or_expired_token"));
    auto m = make(kResetToken);
    fillConfirm(*m);
    m->savePassword();
    EXPECT_EQ(m->stage(), ResetStage::confirm);
    EXPECT_EQ(m->error(), QStringLiteral("This reset link is no longer valid. Request a new one."));
    EXPECT_EQ(m->password(), kPassword);
    EXPECT_EQ(m->confirm(), kPassword);
    EXPECT_TRUE(leaves.empty());
}

TEST_F(PasswordResetModelTest, LeavingHandsBackNoNoteButALateSuccessStillReportsTheChange) {
    service.delay = 1s;
    auto m = make(kResetToken);
    fillConfirm(*m);
    m->savePassword();
    // Calls back at once with nullopt although the save is still pending.
    m->leave();
    m.reset();  // the window replaced the screen
    // The save succeeds after the model is destroyed, yet its callback still runs and adds the
    // second entry. The fixture owns the list, so it is still there to receive it.
    clock.advance(1s);
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0], std::nullopt);
    EXPECT_EQ(leaves[1], QStringLiteral("Password updated — sign in with your new one."));
}

TEST_F(PasswordResetModelTest, MovingBetweenStagesKeepsTheFields) {
    auto m = make(std::nullopt);
    m->setEmail(QStringLiteral("me@example.com"));
    m->setLink(QStringLiteral("abc"));
    m->setPassword(QStringLiteral("p"));
    m->openConfirm();
    // Fails on purpose, since "abc" is no usable link, so that there is an error for the stage
    // change to clear.
    m->savePassword();
    ASSERT_TRUE(m->error());
    m->requestNewLink();
    EXPECT_EQ(m->error(), std::nullopt);
    EXPECT_EQ(m->email(), QStringLiteral("me@example.com"));
    EXPECT_EQ(m->password(), QStringLiteral("p"));
    // The pasted link is the exception: asking for a new one makes the old one useless, while
    // email and password stay.
    EXPECT_TRUE(m->link().isEmpty());
}

}  // namespace
}  // namespace varnu
