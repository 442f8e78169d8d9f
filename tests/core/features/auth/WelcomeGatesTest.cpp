/*
 * Exercises the two screens that hold back a newly signed-in user: one creates an organisation,
 * the other completes the profile. Both models send their request, then reload the signed-in user,
 * and that answer decides whether the gate opens. The tests therefore script the request and the
 * reload apart, through failNext, reloadError and afterReload on the fake service. The key
 * difference is repetition: a created organisation must not be created again, whereas a profile
 * may be saved again.
 */
#include <gtest/gtest.h>

#include "features/auth/WelcomeAccountModel.h"
#include "features/auth/WelcomeProfileModel.h"
#include "support/FakeAuthService.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using test::FakeAuthService;

// Without an accountId the user has no current account, which is the state that keeps the
// organisation screen up.
MeResponse meWith(QString id, bool profileComplete, std::optional<QString> accountId) {
    MeResponse me;
    me.user.id = std::move(id);
    me.user.email = QStringLiteral("new@varnu.dev");
    me.user.profileComplete = profileComplete;
    if (accountId) {
        AccountSummary a;
        a.id = *accountId;
        a.name = QStringLiteral("Acme");
        me.currentAccount = a;
    }
    return me;
}

class WelcomeAccountTest : public ::testing::Test {
protected:
    test::ManualClock clock;
    FakeAuthService service{clock};
    WelcomeAccountModel model{service};
};

TEST_F(WelcomeAccountTest, GreetsByTheFirstNameItHas) {
    // Builds a user with just the three fields a greeting can come from.
    auto me = [](std::optional<QString> display, std::optional<QString> first, QString email) {
        MeResponse m;
        m.user.displayName = std::move(display);
        m.user.firstName = std::move(first);
        m.user.email = std::move(email);
        return std::optional(m);
    };
    const struct {
        std::optional<MeResponse> me;
        const char* greeting;
    } cases[] = {
        {me(QStringLiteral(" Dee "), QStringLiteral("Fi"), "a@b.c"), "Dee"},
        {me(QStringLiteral("  "), QStringLiteral(" Fi\n"), "a@b.c"), "Fi"},
        {me({}, {}, QStringLiteral(" al@b.c")), " al"},
        {me({}, {}, QStringLiteral("@b.c")), "there"},
        {me({}, {}, QStringLiteral("nobody")), "there"},
        {std::nullopt, "there"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WelcomeAccountModel::greetingFor(c.me), QString::fromUtf8(c.greeting));
}

// Once the organisation exists a second press would make another one.
TEST_F(WelcomeAccountTest, CreatesOnceEvenWhenTheReloadLeavesTheGateUp) {
    model.setName(QStringLiteral("  Acme Labs \n"));
    model.submit();
    ASSERT_EQ(service.count(QStringLiteral("createAccount")), 1);
    EXPECT_EQ(service.last(QStringLiteral("createAccount"))->args,
              QStringList{QStringLiteral("Acme Labs")});
    // The reload did answer but still showed no organisation, so the model records that the create
    // worked and blocks another.
    EXPECT_TRUE(model.createdButStillGated());
    EXPECT_FALSE(model.canSubmit());
    // Neither a repeated press nor a different name may reopen the form, so the count stays at
    // one.
    model.submit();
    model.setName(QStringLiteral("Acme Labs 2"));
    model.submit();
    EXPECT_EQ(service.count(QStringLiteral("createAccount")), 1);
}

TEST_F(WelcomeAccountTest, AnUnconfirmedCreateOffersTryAgainWhichOnlyReloads) {
    // Only the reload fails; the create before it succeeds. That is why the model ends up awaiting
    // a reload and not in the state of the test above.
    service.reloadError = QStringLiteral("offline");
    model.setName(QStringLiteral("Acme"));
    model.submit();
    EXPECT_TRUE(model.createdAwaitingReload());
    EXPECT_EQ(model.error(),
              QStringLiteral("Created. Varnu isn't answering right now, so this screen is still "
                             "waiting for confirmation. Don't create it again — press Try again "
                             "instead. (offline)"));
    // A retry only reloads. A second failure gets a different sentence, and both end with the
    // service's own error in brackets.
    model.retry();
    EXPECT_EQ(model.error(), QStringLiteral("Still no answer from Varnu. Your organisation is "
                                            "created — don't create it again. (offline)"));
    service.reloadError.reset();
    // The user brought by the next reload has an account, which is what lets both waiting states
    // clear.
    service.afterReload = meWith(QStringLiteral("u1"), true, QStringLiteral("acc1"));
    model.retry();
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_FALSE(model.createdAwaitingReload());
    EXPECT_FALSE(model.createdButStillGated());
    EXPECT_EQ(service.count(QStringLiteral("createAccount")), 1);
    // One reload came from submit() and two from the retries, the first of which failed.
    EXPECT_EQ(service.reloads, 3);
}

TEST_F(WelcomeAccountTest, RefusedCreatesSayWhyAndKeepTheName) {
    // A 401 is expected to leave no sentence here. The 500 row falls back to the failure's own
    // text, and a 429 without a wait says 60s.
    const struct {
        AuthFailure failure;
        std::optional<QString> error;
    } cases[] = {
        {FakeAuthService::api(0), QStringLiteral("Can't reach Varnu. Check your connection and "
                                                 "try again.")},
        {FakeAuthService::api(400), QStringLiteral("That name can't be used. It has to be 1 to 80 "
                                                   "characters, and it can't be only spaces.")},
        {FakeAuthService::api(401), std::nullopt},
        {FakeAuthService::api(429), QStringLiteral("Too many attempts — try again in 60s.")},
        {FakeAuthService::api(500, QStringLiteral("boom")), QStringLiteral("boom")},
    };
    model.setName(QStringLiteral("Acme"));
    // The model is reused, so the 401 row also shows that the sentence from the 400 before it is
    // removed. Nothing was created in these rows, so submitting stays possible.
    for (const auto& c : cases) {
        service.failNext(QStringLiteral("createAccount"), c.failure);
        model.submit();
        EXPECT_EQ(model.error(), c.error) << c.failure.status;
        EXPECT_TRUE(model.canSubmit());
        EXPECT_EQ(model.name(), QStringLiteral("Acme"));
    }
    // A refused create changed nothing on the server, so there is nothing to reload.
    EXPECT_EQ(service.reloads, 0);
}

class WelcomeProfileTest : public ::testing::Test {
protected:
    using Field = WelcomeProfileModel::Field;
    test::ManualClock clock;
    FakeAuthService service{clock};
    WelcomeProfileModel model{service};

    // Sets the four required inputs together, so a table row can't inherit a name or a tick from
    // the row before. Company and role are left alone.
    void fill(const char* first, const char* last, bool terms, bool privacy) {
        model.setText(Field::first, QString::fromUtf8(first));
        model.setText(Field::last, QString::fromUtf8(last));
        model.setAcceptedTerms(terms);
        model.setAcceptedPrivacy(privacy);
    }
};

TEST_F(WelcomeProfileTest, ContinueWaitsForBothNamesThenBothAgreements) {
    const QString names = QStringLiteral(
        "First and last name are both required — the server refuses the save without them.");
    const QString agreements = QStringLiteral(
        "Both agreements are required. They are the legal "
        "basis for Varnu holding your data, not a "
        "preference.");
    // A name of only a space and a newline counts as empty. Each agreement is left out once on its
    // own, to show that one tick isn't enough.
    const struct {
        const char* first;
        const char* last;
        bool terms, privacy;
        std::optional<QString> blocker;
    } cases[] = {
        {"", "Lee", true, true, names},         {" \n", "Lee", true, true, names},
        {"Al", "", true, true, names},          {"Al", "Lee", false, true, agreements},
        {"Al", "Lee", true, false, agreements}, {"Al", "Lee", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        fill(c.first, c.last, c.terms, c.privacy);
        EXPECT_EQ(model.blocker(), c.blocker) << c.first << "/" << c.last;
        // The button and the explanation must agree: submitting is possible exactly when there is
        // no blocker.
        EXPECT_EQ(model.canSubmit(), !c.blocker.has_value());
    }
}

TEST_F(WelcomeProfileTest, SendsTrimmedNamesAndLeavesBlankOptionalsOut) {
    fill(" Al ", "van Lee\n", true, true);
    // A blank optional field is left out of the body altogether, so the check below is for the key
    // and not for an empty value.
    model.setText(Field::company, QStringLiteral("   "));
    // Only the outer spaces go; the double space inside the role is sent as typed.
    model.setText(Field::role, QStringLiteral(" Chief  Tinkerer "));
    const QJsonObject body = model.request().toJson();
    EXPECT_EQ(body.value("firstName").toString(), QStringLiteral("Al"));
    EXPECT_EQ(body.value("lastName").toString(), QStringLiteral("van Lee"));
    EXPECT_FALSE(body.contains("companyName"));
    EXPECT_EQ(body.value("jobRole").toString(), QStringLiteral("Chief  Tinkerer"));
    EXPECT_EQ(body.value("acceptTos").toBool(), true);
    EXPECT_EQ(body.value("acceptPrivacy").toBool(), true);
}

TEST_F(WelcomeProfileTest, SeedsOncePerUserAndNeverTicksTheBoxes) {
    MeResponse me = meWith(QStringLiteral("u1"), false, std::nullopt);
    me.user.firstName = QStringLiteral(" Al");
    me.user.jobRole = QStringLiteral("Dev");
    service.signedIn = me;
    model.seed();
    // Seeding copies the stored text as it is, leading space included. Trimming waits until the
    // request is built.
    EXPECT_EQ(model.text(Field::first), QStringLiteral(" Al"));
    EXPECT_EQ(model.text(Field::role), QStringLiteral("Dev"));
    EXPECT_FALSE(model.acceptedTerms());
    model.setText(Field::first, QStringLiteral("Typed"));
    model.setAcceptedTerms(true);
    // The user is still u1, so this second seed must not overwrite what was typed or clear the
    // tick.
    model.seed();
    EXPECT_EQ(model.text(Field::first), QStringLiteral("Typed"));
    EXPECT_TRUE(model.acceptedTerms());
    // Only the id changes, yet that is enough to seed again: the typed name is replaced and the
    // tick is dropped, so one user's consent doesn't carry over to another.
    me.user.id = QStringLiteral("u2");
    service.signedIn = me;
    model.seed();
    EXPECT_EQ(model.text(Field::first), QStringLiteral(" Al"));
    EXPECT_FALSE(model.acceptedTerms());
}

TEST_F(WelcomeProfileTest, WhatTheReloadSaysDecidesTheNote) {
    fill("Al", "Lee", true, true);
    // The save goes through and only the reload fails, so the message has to open with "Saved" and
    // the still-gated flag stays off.
    service.reloadError = QStringLiteral("timed out");
    model.submit();
    EXPECT_EQ(model.error(), QStringLiteral("Saved. Varnu isn't answering right now, so this "
                                            "screen is still waiting for confirmation — retrying "
                                            "automatically. (timed out)"));
    EXPECT_FALSE(model.savedButStillGated());

    service.reloadError.reset();
    // Now the reload answers, but with a profile that is still incomplete. That is no error; it is
    // reported by the flag, and the form can be sent again.
    service.afterReload = meWith(QStringLiteral("u1"), false, std::nullopt);
    model.submit();
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_TRUE(model.savedButStillGated());
    EXPECT_TRUE(model.canSubmit());

    // This time the save itself is refused, so the message is about the values and not about the
    // reload.
    service.failNext(QStringLiteral("completeProfile"), FakeAuthService::api(400));
    model.submit();
    EXPECT_EQ(model.error(), QStringLiteral("Varnu refused those values. First and last name are "
                                            "required and can be at most 80 characters each; "
                                            "company can be at most 120."));
    // A 401 leaves no sentence and also removes the one from the 400 before it.
    service.failNext(QStringLiteral("completeProfile"), FakeAuthService::api(401));
    model.submit();
    EXPECT_EQ(model.error(), std::nullopt);
    // Each of the four submits sent a save, including the two that followed a successful one.
    EXPECT_EQ(service.count(QStringLiteral("completeProfile")), 4);
}

}  // namespace
}  // namespace varnu
