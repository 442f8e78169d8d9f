#pragma once

#include <QWidget>
#include <functional>

namespace varnu {

class AuthInkButton;
class AuthNote;
class AuthService;
class AuthShell;
class AuthTextButton;
class ThemedLabel;
class VarnuField;
class WelcomeAccountModel;

// The first-organisation gate: name the organisation to create, or open an invitation to
// somebody else's, or sign out.
class WelcomeAccountView : public QWidget {
    Q_OBJECT
public:
    WelcomeAccountView(AuthService& service, std::function<void()> openInvitation,
                       QWidget* parent = nullptr);

    WelcomeAccountModel& model() const { return *m_model; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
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
    bool m_focused = false;
};

}  // namespace varnu
