#pragma once

#include <functional>

#include "features/auth/ui/AuthForm.h"

class QStackedLayout;

namespace varnu {

class AuthCheckbox;
class AuthShell;
class AuthService;
class Clock;
class SignUpModel;
class StyledText;

// The invite-only sign-up screen: the form with the live invite check, then the page that
// asks the person to open the verification link.
class SignUpView : public AuthFormView {
    Q_OBJECT
public:
    SignUpView(AuthService& service, Clock& clock, std::function<void()> onSignIn,
               QWidget* parent = nullptr);

    SignUpModel& model() const { return *m_model; }

private:
    QWidget* buildForm();
    QWidget* buildInbox();
    void render();
    bool submitFromKey() override;
    void focusOnArrival() override;

    SignUpModel* m_model;
    std::function<void()> m_onSignIn;
    QStackedLayout* m_stack;
    QWidget* m_form;
    AuthShell* m_inbox;
    AuthField* m_inviteField;
    VarnuField* m_invite;
    AuthField* m_emailField;
    VarnuField* m_email;
    VarnuField* m_name;
    VarnuField* m_password;
    AuthField* m_passwordField;
    VarnuField* m_confirm;
    AuthField* m_confirmField;
    AuthCheckbox* m_accept;
    StyledText* m_acceptError;
    AuthNote* m_error;
    AuthInkButton* m_submit;
};

}  // namespace varnu
