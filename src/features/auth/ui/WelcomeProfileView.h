#pragma once

#include <QWidget>

namespace varnu {

class AuthCheckbox;
class AuthInkButton;
class AuthNote;
class AuthService;
class AuthShell;
class ThemedLabel;
class VarnuField;
class WelcomeProfileModel;

// The profile and consent gate: first and last name, optional company and role, the two
// agreements, Continue; "Sign out" stays available throughout.
class WelcomeProfileView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeProfileView(AuthService& service, QWidget* parent = nullptr);

    WelcomeProfileModel& model() const { return *m_model; }
    // The signed-in user changed (a reload): fill the fields anew when it is another user.
    void refreshUser();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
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
    bool m_focused = false;
};

}  // namespace varnu
