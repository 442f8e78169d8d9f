#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "features/auth/AuthRoute.h"

namespace varnu {

// The signed-out window's state: which screen shows, the message that came with signing
// out, and the note the reset screen leaves for sign-in. Lives as long as the window.
class LoginRouter : public QObject {
    Q_OBJECT
public:
    LoginRouter(std::optional<QString> initialMessage, AuthRoute initialRoute,
                QObject* parent = nullptr);

    // `navigated` when the person has moved, else the initial route.
    AuthRoute route() const { return m_navigated.value_or(m_initialRoute); }
    std::optional<QString> initialMessage() const { return m_initialMessage; }
    std::optional<QString> doneNote() const { return m_doneNote; }

    void createAccount() { navigate(AuthRoute::signUp()); }
    void forgotPassword() { navigate(AuthRoute::passwordReset()); }
    void needsInvite(SsoInviteHandoff handoff, SsoProvider provider) {
        navigate(AuthRoute::ssoInvite(std::move(handoff), std::move(provider)));
    }
    // Back from sign-up or the invite step.
    void backToSignIn() { navigate(AuthRoute::signIn()); }
    // The reset screen hands back its note (none when left without a change), which
    // replaces an earlier one.
    void resetFinished(std::optional<QString> note);

Q_SIGNALS:
    // The route was set (also to the one already shown): the screen is built anew.
    void navigatedTo(const varnu::AuthRoute& route);

private:
    void navigate(AuthRoute route);

    std::optional<QString> m_initialMessage;
    AuthRoute m_initialRoute;
    std::optional<AuthRoute> m_navigated;
    std::optional<QString> m_doneNote;
};

}  // namespace varnu
