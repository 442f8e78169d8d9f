#pragma once

#include <QWidget>
#include <functional>

#include "features/auth/SsoInviteHandoff.h"
#include "wire/WireAuth.h"

namespace varnu {

class AuthInkButton;
class AuthNote;
class AuthService;
class AuthShell;
class SsoInviteModel;
class VarnuField;

// The invite step after a single sign-on that needs an invitation: the invite code, then
// either the signed-in app or the notice that the account exists and waits on its e-mail.
// "Back to sign in" stays usable throughout.
class SsoInviteView : public QWidget {
    Q_OBJECT
public:
    SsoInviteView(AuthService& service, SsoInviteHandoff handoff, SsoProvider provider,
                  std::function<void()> onSignIn, QWidget* parent = nullptr);

    SsoInviteModel& model() const { return *m_model; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();

    SsoInviteModel* m_model;
    AuthShell* m_form;
    AuthShell* m_notice = nullptr;
    VarnuField* m_code;
    AuthNote* m_error;
    AuthInkButton* m_submit;
    std::function<void()> m_onSignIn;
    bool m_focused = false;
};

}  // namespace varnu
