#pragma once

#include <optional>

#include "features/auth/PasswordResetModel.h"
#include "features/auth/ui/AuthForm.h"

class QStackedLayout;

namespace varnu {

class AuthShell;
class AuthService;

// The password-reset screen: request a link, check the inbox, paste the link and save a
// new password. One shell per stage.
class PasswordResetView : public AuthFormView {
    Q_OBJECT
public:
    PasswordResetView(AuthService& service, std::optional<QString> token,
                      PasswordResetModel::OnSignIn onSignIn, QWidget* parent = nullptr);

    PasswordResetModel& model() const { return *m_model; }

private:
    QWidget* buildRequest();
    QWidget* buildSent();
    QWidget* buildConfirm();
    void render();
    bool submitFromKey() override;
    void focusOnArrival() override;

    PasswordResetModel* m_model;
    QStackedLayout* m_stack;
    QWidget* m_requestPage;
    QWidget* m_sentPage;
    QWidget* m_confirmPage;
    AuthShell* m_sentShell;
    VarnuField* m_email;
    AuthNote* m_requestError;
    AuthInkButton* m_send;
    AuthField* m_linkField;
    VarnuField* m_link;
    VarnuField* m_password;
    VarnuField* m_confirm;
    AuthNote* m_confirmError;
    AuthInkButton* m_save;
    std::optional<PasswordResetModel::Stage> m_shownStage;
};

}  // namespace varnu
