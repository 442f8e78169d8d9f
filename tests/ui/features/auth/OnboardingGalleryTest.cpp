/*
 * Puts the single sign-on, first-run and invitation screens into chosen states, saves a picture of
 * each and checks that the expected texts are on it. The fake service is set up first, the screen
 * is built, and its model is then driven directly to reach later states such as a refusal or a
 * finished sign-in. Failures queued with failNext() must therefore be in place before the step
 * that makes the call. The tests at the end need no pictures: they check how the provider buttons
 * follow the service's list and where they sit in the tab order.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>

#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"
#include "features/auth/InvitationAcceptModel.h"
#include "features/auth/SignInModel.h"
#include "features/auth/SsoInviteModel.h"
#include "features/auth/WelcomeAccountModel.h"
#include "features/auth/WelcomeProfileModel.h"
#include "features/auth/ui/InvitationAcceptView.h"
#include "features/auth/ui/SignInScreen.h"
#include "features/auth/ui/SsoButtons.h"
#include "features/auth/ui/SsoInviteView.h"
#include "features/auth/ui/WelcomeAccountView.h"
#include "features/auth/ui/WelcomeProfileView.h"
#include "support/FakeAuthService.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using test::FakeAuthService;
const QString kToken = QStringLiteral("AbCdEfGhIjKlMnOpQrSt_-12");

// Renders the single sign-on, first-run and invitation screens in light and dark to PNG
// files under the build folder (onboarding-gallery/), to be looked at.
class OnboardingGallery : public test::GalleryFixture {
protected:
    // The signed-in person set here is who the first-run screens address: the first name turns up
    // in "Hi Nia — one more step.".
    OnboardingGallery() : GalleryFixture(QStringLiteral("onboarding-gallery")) {
        service.providers = {{QStringLiteral("github"), QStringLiteral("GitHub")},
                             {QStringLiteral("acme"), QStringLiteral("Acme ID")}};
        MeResponse me;
        me.user.id = QStringLiteral("u_new");
        me.user.email = QStringLiteral("newcomer@varnu.dev");
        me.user.firstName = QStringLiteral("Nia");
        service.signedIn = me;
    }
    // Uses one size for the screens shown on their own, so their pictures can be compared.
    void shoot(QWidget& w, const QString& name, const QStringList& expected) {
        w.resize(900, 760);
        w.show();
        save(w, name, expected);
    }

    // Declared before the service, which is built from it.
    test::ManualClock clock;
    FakeAuthService service{clock};
};

TEST_P(OnboardingGallery, SingleSignOn) {
    {
        // Each screen lives in its own block and is gone before the next one is built on the same
        // service.
        SignInScreen screen(service, std::nullopt, std::nullopt, {});
        shoot(screen, QStringLiteral("sso-buttons"),
              {"or", "Sign in with GitHub", "Sign in with Acme ID"});
        screen.model().signInWith(service.providers[0]);
        shoot(screen, QStringLiteral("sso-waiting"),
              {"Finish signing in with GitHub in your browser.", "Cancel"});
        // Ends the waiting state before the screen is destroyed.
        screen.model().cancelSso();
    }
    {
        // Queued before the screen exists, because the provider block asks for the list as it is
        // built.
        service.failNext(QStringLiteral("ssoProviders"), FakeAuthService::api(500));
        SignInScreen screen(service, std::nullopt, std::nullopt, {});
        shoot(screen, QStringLiteral("sso-failed"),
              {"Couldn’t load the other ways to sign in — email and password work regardless.",
               "Try again"});
    }
    {
        SsoInviteView view(
            service,
            {"req", "ver", QStringLiteral("newcomer@varnu.dev"), QStringLiteral("email_mismatch")},
            service.providers[0], {});
        shoot(view, QStringLiteral("sso-invite"),
              {"Varnu is invitation only.", "Invite code", "Create my account", "Back to sign in"});
        // The answer is put in line before submit(), which then finds the account created and
        // moves the view to its final state.
        service.completions.append(SsoCompleted{true, std::nullopt});
        view.model().setCode(QStringLiteral("VARNU-1"));
        view.model().submit();
        shoot(view, QStringLiteral("sso-invite-created"),
              {"Account created.", "newcomer@varnu.dev", "Back to sign in"});
    }
}

TEST_P(OnboardingGallery, FirstRunGates) {
    {
        WelcomeProfileView view(service);
        shoot(view, QStringLiteral("welcome-profile"),
              {"Tell us about yourself.", "First name", "Last name", "Company", "Role", "Continue",
               "Sign out", "Terms of Service", "Privacy Policy"});
        // Queued after the first picture, for the submit() further down.
        service.failNext(QStringLiteral("completeProfile"), FakeAuthService::api(400));
        // The consent sentence runs over two lines; both read as one sentence in one colour.
        auto* privacy = view.findChild<QWidget*>(QStringLiteral("acceptPrivacy"));
        ASSERT_NE(privacy, nullptr);
        // Collecting the roles in a set folds equal ones together, so a single entry means every
        // piece has the same colour. No pieces at all would give an empty set and fail too.
        QSet<Role> roles;
        for (auto* piece : privacy->findChildren<ThemedLabel*>())
            roles.insert(piece->role());
        EXPECT_EQ(roles, QSet<Role>{Role::TextDim});
        view.model().setText(WelcomeProfileModel::Field::last, QStringLiteral("Okafor"));
        view.model().setAcceptedTerms(true);
        view.model().setAcceptedPrivacy(true);
        view.model().submit();
        shoot(view, QStringLiteral("welcome-profile-refused"), {"Varnu refused those values."});
    }
    {
        WelcomeAccountView view(service, {});
        shoot(view, QStringLiteral("welcome-account"),
              {"Welcome to Varnu.", "Hi Nia — one more step.", "Organisation name",
               "Create organisation", "Open an invitation link", "Sign out"});
        // Creating the organisation succeeds but reading the account again does not, so the screen
        // must say "Created." and offer another try, not report a failed creation.
        service.reloadError = QStringLiteral("The control plane did not answer.");
        view.model().setName(QStringLiteral("Okafor Labs"));
        view.model().submit();
        shoot(view, QStringLiteral("welcome-account-unconfirmed"), {"Created.", "Try again"});
        service.reloadError.reset();
    }
}

TEST_P(OnboardingGallery, InvitationSheet) {
    QWidget window;
    window.resize(900, 700);
    window.show();
    // One row per picture: a missing token starts at the field for pasting a link, and an empty
    // function leaves the sheet as it first appears.
    const struct {
        const char* name;
        std::optional<QString> token;
        std::function<void(InvitationAcceptModel&)> then;
        QStringList expected;
    } shots[] = {
        {"invitation-link",
         std::nullopt,
         [](InvitationAcceptModel& m) { m.setPasted(QStringLiteral("not a link")); },
         {"Open an invitation", "Invitation link", "That doesn't look like an invitation link."}},
        {"invitation-pending",
         kToken,
         {},
         {"You're invited", "Organisation", "Invited by", "This invitation is for"}},
        {"invitation-joined",
         kToken,
         [this](InvitationAcceptModel& m) {
             // Both values are in place before accept() asks the service. The change of address
             // stays for the rest of the test, so this row comes last and the pending picture is
             // taken with the newcomer's address.
             service.signedIn->user.email = QStringLiteral("demo@varnu.dev");
             service.acceptedAccountId = QStringLiteral("acc_new");
             m.accept();
         },
         {"You're in", "Done"}},
    };
    for (const auto& shot : shots) {
        auto* view = new InvitationAcceptView(service, shot.token, {}, {});
        // Lives for one round only, so the window is free of the old sheet when the next is built.
        SheetHost sheet(&window, view, {});
        // Lets the view settle before the row's step acts on its model; the second round below
        // lets the result of that step appear.
        QCoreApplication::processEvents();
        if (shot.then)
            shot.then(view->model());
        QCoreApplication::processEvents();
        // The sheet must fit inside the window, or the picture would show it cut off.
        EXPECT_TRUE(window.rect().contains(sheet.geometry())) << shot.name;
        // Saves the window and not the view alone, so the sheet is seen in its place.
        save(window, QString::fromLatin1(shot.name), shot.expected);
    }
}

// Runs each gallery test twice, with false and with true, once per theme.
INSTANTIATE_TEST_SUITE_P(Themes, OnboardingGallery, ::testing::Bool());

// The provider block asks once per showing, offers nothing on an empty list, and a failure
// leaves a way to ask again; a press hands the provider to the screen.
TEST(SsoButtons, ButtonsFollowTheProvidersAnswer) {
    test::ManualClock clock;
    FakeAuthService service{clock};
    service.failNext(QStringLiteral("ssoProviders"), FakeAuthService::api(503));
    std::vector<SsoProvider> pressed;
    SsoButtons block(service, [&](const SsoProvider& p) { pressed.push_back(p); });
    // Already failed with no events processed: the block asks in its constructor and the fake
    // answers at once.
    EXPECT_EQ(block.state(), SsoButtons::State::failed);
    auto* retry = block.findChild<QAbstractButton*>(QStringLiteral("ssoRetry"));
    ASSERT_NE(retry, nullptr);
    // The queued failure was used up by the first call, so the retry gets this list.
    service.providers = {{QStringLiteral("acme"), QStringLiteral("Acme ID")}};
    retry->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(block.state(), SsoButtons::State::ready);
    auto* acme = block.findChild<QAbstractButton*>(QStringLiteral("sso_acme"));
    ASSERT_NE(acme, nullptr);
    EXPECT_EQ(acme->text(), QStringLiteral("Sign in with Acme ID"));
    block.setButtonsEnabled(false);
    EXPECT_FALSE(acme->isEnabled());
    block.setButtonsEnabled(true);
    acme->click();
    // Must hold before the first element is read. It also shows that one press is handed on once.
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0].id, QStringLiteral("acme"));

    // An empty list hides the block and removes the buttons of the list before it.
    service.providers.clear();
    block.reload();
    EXPECT_TRUE(block.isHidden());
    EXPECT_EQ(block.findChild<QAbstractButton*>(QStringLiteral("sso_acme")), nullptr);
    // One request each from construction, the retry and reload(); switching the buttons off and on
    // asks for nothing.
    EXPECT_EQ(service.count(QStringLiteral("ssoProviders")), 3);
}

// Providers arrive after the screen is built; Tab still reaches their buttons right after
// the control before the block, not behind everything that follows it.
TEST(SsoButtons, LateButtonsTakeTheBlocksPlaceInTheTabOrder) {
    test::ManualClock clock;
    FakeAuthService service{clock};
    // The block starts without buttons, so the two plain ones are already neighbours in the tab
    // order when the providers arrive.
    service.providers.clear();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Sign in"));
    column->addWidget(before);
    auto* block = new SsoButtons(service, {});
    column->addWidget(block);
    auto* after = new QPushButton(QStringLiteral("Forgot password?"));
    column->addWidget(after);
    window.show();

    service.providers = {{QStringLiteral("github"), QStringLiteral("GitHub")},
                         {QStringLiteral("acme"), QStringLiteral("Acme ID")}};
    block->reload();
    QCoreApplication::processEvents();
    // Follows the focus chain from the first button, passing over widgets that Tab does not stop
    // at. The chain is a ring, so the walk ends on coming back to the start or after three
    // entries.
    QStringList order;
    for (QWidget* w = before->nextInFocusChain(); w != before && order.size() < 3;
         w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName() + w->property("text").toString();
    // Each entry is the object name followed by the text. The last button has no object name, so
    // its text stands alone.
    EXPECT_EQ(order.join(QStringLiteral(" | ")).toStdString(),
              "sso_githubSign in with GitHub | sso_acmeSign in with Acme ID | Forgot password?");
}

}  // namespace
}  // namespace varnu
