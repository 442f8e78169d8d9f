#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/auth/AuthRoute.h"

class QSettings;

namespace varnu {

class AuthService;
class Clock;
class LoginRouter;

// The signed-out window: one screen at a time, chosen by the router's route. Moving to a
// route builds its screen anew, so a screen's state goes with it.
class LoginView : public QWidget {
    Q_OBJECT
public:
    // `initialRoute` is the preview route when one is set (AuthPreview), else sign-in.
    // `settings`, when given, keeps the address of the last password sign-in.
    LoginView(AuthService& service, Clock& clock, std::optional<QString> initialMessage,
              AuthRoute initialRoute = AuthPreview::route().value_or(AuthRoute::signIn()),
              QWidget* parent = nullptr, QSettings* settings = nullptr);

    LoginRouter& router() const { return *m_router; }
    QWidget* screen() const { return m_screen; }

private:
    void showRoute(const AuthRoute& route);

    AuthService& m_service;
    Clock& m_clock;
    QSettings* m_settings;
    LoginRouter* m_router;
    QPointer<QWidget> m_screen;
};

}  // namespace varnu
