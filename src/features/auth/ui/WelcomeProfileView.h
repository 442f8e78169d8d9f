#pragma once

#include "features/auth/ui/AuthForm.h"

namespace varnu {

class AuthCheckbox;
class AuthService;
class AuthShell;
class ThemedLabel;
class WelcomeProfileModel;

// The profile and consent gate: first and last name, optional company and role, the two
// agreements, Continue; "Sign out" stays available throughout.
class WelcomeProfileView : public AuthFormView {
    Q_OBJECT
public:
    explicit WelcomeProfileView(AuthService& service, QWidget* parent = nullptr);

    WelcomeProfileModel& model() const { return *m_model; }
    // The signed-in user changed (a reload): fill the fields anew when it is another user.
    void refreshUser();

private:
    bool submitFromKey() override;
    void focusOnArrival() override;
    void render();

    WelcomeProfileModel* m_model;
    AuthShell* m_shell;
    VarnuField* m_fields[4];
    AuthCheckbox* m_terms;
    AuthCheckbox* m_privacy;
    AuthNote* m_error;
    AuthNote* m_gated;
    AuthInkButton* m_submit;
    ThemedLabel* m_blocker;
};

}  // namespace varnu
