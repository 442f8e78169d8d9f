#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <optional>

#include "features/auth/AuthFormModel.h"

namespace varnu {

// The password-reset flow of the signed-out window: ask for a link (request), look in the
// inbox (sent), paste the link and choose a new password (confirm). Keeps nothing beyond
// its own state and hands control back through `onSignIn`, with a note after a change.
class PasswordResetModel : public AuthFormModel {
    Q_OBJECT
public:
    enum class Stage { request, sent, confirm };
    // Leaves for the sign-in screen; the text, when given, is a note to show there.
    using OnSignIn = std::function<void(std::optional<QString> note)>;

    PasswordResetModel(AuthService& service, std::optional<QString> token, OnSignIn onSignIn,
                       QObject* parent = nullptr);

    Stage stage() const { return m_stage; }
    QString email() const { return m_email; }
    QString link() const { return m_link; }
    bool tokenFromLink() const { return m_tokenFromLink; }
    QString password() const { return m_password; }
    QString confirm() const { return m_confirm; }
    QString sentTo() const { return m_sentTo; }
    // The token inside `link` (or `link` itself when it holds a bare token).
    QString resolvedToken() const;

    void setEmail(const QString& email);
    void setLink(const QString& link);
    void setPassword(const QString& password);
    void setConfirm(const QString& confirm);

    void requestLink();
    void savePassword();
    // "I already have a reset link" and "Paste the link here".
    void openConfirm();
    // "Request a new link": back to the request stage with the link field shown and empty.
    void requestNewLink();
    // The header's "Sign in" and "Back to sign in": leaves without a note.
    void leave();

private:
    QCoro::Task<> runRequest(QString email);
    QCoro::Task<> runConfirm(QString token, QString newPassword, OnSignIn onSignIn);
    OnSignIn m_onSignIn;
    Stage m_stage;
    QString m_email;
    QString m_link;
    bool m_tokenFromLink;
    QString m_password;
    QString m_confirm;
    QString m_sentTo;
};

}  // namespace varnu
