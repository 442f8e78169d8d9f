#pragma once

#include <functional>

#include "features/auth/SsoInviteHandoff.h"
#include "features/auth/ui/AuthForm.h"
#include "wire/WireAuth.h"

namespace varnu {

class AuthService;
class AuthShell;
class SsoInviteModel;

// The invite step after a single sign-on that needs an invitation: the invite code, then
// either the signed-in app or the notice that the account exists and waits on its e-mail.
// "Back to sign in" stays usable throughout.
class SsoInviteView : public AuthFormView {
    Q_OBJECT
public:
    SsoInviteView(AuthService& service, SsoInviteHandoff handoff, SsoProvider provider,
                  std::function<void()> onSignIn, QWidget* parent = nullptr);

    SsoInviteModel& model() const { return *m_model; }

private:
    bool submitFromKey() override;
    void focusOnArrival() override;
    void render();

    SsoInviteModel* m_model;
    AuthShell* m_form;
    AuthShell* m_notice = nullptr;
    VarnuField* m_code;
    AuthNote* m_error;
    AuthInkButton* m_submit;
    std::function<void()> m_onSignIn;
};

}  // namespace varnu
