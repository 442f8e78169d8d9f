#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "features/auth/AuthFormModel.h"
#include "features/auth/SsoInviteHandoff.h"
#include "wire/WireAuth.h"

class QSettings;

namespace varnu {

// The e-mail and password sign-in screen's state and actions. On success it shows nothing
// of its own: the reload moves the app out of the signed-out phase.
class SignInModel : public AuthFormModel {
    Q_OBJECT
public:
    explicit SignInModel(AuthService& service, QObject* parent = nullptr);

    // The address of the last password sign-in on this computer fills the e-mail field and
    // each new one is kept there, across sign-outs. The password is never stored.
    void rememberIn(QSettings& settings);

    QString email() const { return m_email; }
    QString password() const { return m_password; }
    bool unverified() const { return m_unverified; }
    std::optional<QString> resentTo() const { return m_resentTo; }

    // Not busy, an e-mail that is not blank, and any password (spaces count).
    bool canSubmit() const;
    // The verification link already went to the address now in the field.
    bool showsResent() const;

    void setEmail(const QString& email);
    void setPassword(const QString& password);

    // The screen came on screen (or the signed-out message changed): a non-empty message
    // shows as the failure note.
    void arrive(const std::optional<QString>& message);

    void submit();
    void resend();

    // Single sign-on runs elsewhere; the screen only shows its busy state and its outcome.
    bool beginExternal();
    void endExternal(const std::optional<QString>& failure);

    // Sign-in with a provider through the browser. Ignored while busy. While the browser is
    // out the screen waits (the browser says nothing when its tab is closed), and the person
    // may give up with cancelSso().
    void signInWith(const SsoProvider& provider);
    void cancelSso();
    // The provider whose browser trip is out, while one is.
    std::optional<SsoProvider> waitingFor() const { return m_waitingFor; }

Q_SIGNALS:
    // The control plane wants an invite code before it opens an account for this person.
    void needsInvite(const varnu::SsoInviteHandoff& handoff, const varnu::SsoProvider& provider);

private:
    QCoro::Task<> runSignIn(QString email, QString password);
    QCoro::Task<> runResend(QString email);
    QCoro::Task<> runSso(SsoProvider provider);
    QSettings* m_remembered = nullptr;
    QString m_email;
    QString m_password;
    bool m_unverified = false;
    std::optional<QString> m_resentTo;
    std::optional<SsoProvider> m_waitingFor;
};

}  // namespace varnu
