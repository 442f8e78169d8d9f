#pragma once

#include <functional>

#include "features/auth/ui/AuthForm.h"

namespace varnu {

class AuthService;
class AuthShell;
class ThemedLabel;
class WelcomeAccountModel;

// The first-organisation gate: name the organisation to create, or open an invitation to
// somebody else's, or sign out.
class WelcomeAccountView : public AuthFormView {
    Q_OBJECT
public:
    WelcomeAccountView(AuthService& service, std::function<void()> openInvitation,
                       QWidget* parent = nullptr);

    WelcomeAccountModel& model() const { return *m_model; }

private:
    bool submitFromKey() override;
    void focusOnArrival() override;
    void render();

    WelcomeAccountModel* m_model;
    AuthShell* m_shell;
    VarnuField* m_name;
    AuthNote* m_error;
    AuthTextButton* m_retry;
    AuthNote* m_gated;
    AuthInkButton* m_submit;
    ThemedLabel* m_hint;
    AuthTextButton* m_invitation;
};

}  // namespace varnu
