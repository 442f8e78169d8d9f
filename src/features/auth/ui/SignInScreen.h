#pragma once

#include <functional>
#include <optional>

#include "features/auth/SsoInviteHandoff.h"
#include "features/auth/ui/AuthForm.h"
#include "wire/WireAuth.h"

class QSettings;

namespace varnu {

class AuthShell;
class ThemedLabel;
class AuthService;
class SignInModel;
class SsoButtons;

// The first screen of the signed-out window: e-mail and password, the ways to sign-up and
// password reset, the signed-out message and the reset screen's done note.
class SignInScreen : public AuthFormView {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onCreateAccount;
        std::function<void()> onForgotPassword;
        // A single sign-on needs an invite code: the invite step takes over.
        std::function<void(SsoInviteHandoff, SsoProvider)> onNeedsInvite;
    };

    // `remembered`, when given, keeps the address of the last password sign-in.
    SignInScreen(AuthService& service, std::optional<QString> message,
                 std::optional<QString> doneNote, Callbacks callbacks, QWidget* parent = nullptr,
                 QSettings* remembered = nullptr);

    SignInModel& model() const { return *m_model; }

private:
    bool submitFromKey() override;
    void focusOnArrival() override;
    void render();

    SignInModel* m_model;
    Callbacks m_callbacks;
    AuthShell* m_shell;
    VarnuField* m_email;
    VarnuField* m_password;
    AuthNote* m_error;
    AuthNote* m_unverified;
    AuthNote* m_waiting;
    SsoButtons* m_sso;
    ThemedLabel* m_sent;
    AuthTextButton* m_resend;
    AuthInkButton* m_submit;
    bool m_wasBusy = false;
};

}  // namespace varnu
