/*
 * Shows one signed-out screen at a time and replaces it whenever the router reports a new route.
 * Screens never switch to each other directly: their callbacks call the router, and its
 * navigatedTo signal leads back to showRoute(). The router is a child of this view, while the
 * service and the clock are held by reference and have to outlive it.
 */
#include "features/auth/ui/LoginView.h"

#include <QVBoxLayout>

#include "features/auth/LoginRouter.h"
#include "features/auth/ui/PasswordResetView.h"
#include "features/auth/ui/SignInScreen.h"
#include "features/auth/ui/SignUpView.h"
#include "features/auth/ui/SsoInviteView.h"

namespace varnu {

LoginView::LoginView(AuthService& service, Clock& clock, std::optional<QString> initialMessage,
                     AuthRoute initialRoute, QWidget* parent, QSettings* settings)
    : QWidget(parent),
      m_service(service),
      m_clock(clock),
      m_settings(settings),
      m_router(new LoginRouter(std::move(initialMessage), std::move(initialRoute), this)) {
    setObjectName(QStringLiteral("loginView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(m_router, &LoginRouter::navigatedTo, this, &LoginView::showRoute);
    // The connection above only catches later moves, so the starting route is shown by hand.
    showRoute(m_router->route());
}

void LoginView::showRoute(const AuthRoute& route) {
    // The old screen may be the sender of this very change (a button inside it): it goes
    // once the event that started the move is done.
    if (m_screen) {
        m_screen->hide();
        // Deletion waits for the event loop, but the new screen is added before that, so the old
        // one leaves the layout now.
        layout()->removeWidget(m_screen);
        m_screen->deleteLater();
    }
    // The callbacks below capture this weak pointer instead of the view. Once the router is gone
    // it reads as null and a late call does nothing.
    QPointer<LoginRouter> router(m_router);
    QWidget* screen = nullptr;
    switch (route.kind) {
        case AuthRoute::Kind::signIn:
            // The message and the note are read from the router on each visit, because a sign-in
            // screen built anew has no memory of the last one.
            screen = new SignInScreen(m_service, m_router->initialMessage(), m_router->doneNote(),
                                      {[router] {
                                           if (router)
                                               router->createAccount();
                                       },
                                       [router] {
                                           if (router)
                                               router->forgotPassword();
                                       },
                                       [router](SsoInviteHandoff handoff, SsoProvider provider) {
                                           if (router)
                                               router->needsInvite(std::move(handoff),
                                                                   std::move(provider));
                                       }},
                                      nullptr, m_settings);
            break;
        case AuthRoute::Kind::signUp:
            screen = new SignUpView(m_service, m_clock, [router] {
                if (router)
                    router->backToSignIn();
            });
            break;
        case AuthRoute::Kind::passwordReset:
            // The callback outlives the screen (a late success still reports), so it holds
            // the router only weakly.
            screen = new PasswordResetView(m_service, route.token,
                                           [router](std::optional<QString> note) {
                                               if (router)
                                                   router->resetFinished(std::move(note));
                                           });
            break;
        case AuthRoute::Kind::ssoInvite:
            // The route holds the handoff and the provider as optionals. If one is absent, the
            // screen gets a default-constructed value instead.
            screen = new SsoInviteView(m_service, route.handoff.value_or(SsoInviteHandoff{}),
                                       route.provider.value_or(SsoProvider{}), [router] {
                                           if (router)
                                               router->backToSignIn();
                                       });
            break;
    }
    m_screen = screen;
    // Adding the screen to the layout makes this view its parent, so a screen still showing is
    // freed with the view.
    layout()->addWidget(screen);
    screen->setFocus();
}

}  // namespace varnu
