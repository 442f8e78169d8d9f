#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

#include "features/auth/AuthCopy.h"
#include "features/auth/AuthFormModel.h"
#include "features/auth/SsoInviteHandoff.h"
#include "wire/WireAuth.h"

namespace varnu {

// The invite step after a single sign-on that the control plane parked: the code as typed,
// the one failure sentence, and the account-created notice when the control plane wants
// its own e-mail verification first.
class SsoInviteModel : public AuthFormModel {
    Q_OBJECT
public:
    SsoInviteModel(AuthService& service, SsoInviteHandoff handoff, SsoProvider provider,
                   QObject* parent = nullptr);

    const SsoInviteHandoff& handoff() const { return m_handoff; }
    const SsoProvider& provider() const { return m_provider; }
    QString code() const { return m_code; }
    // Present once the account exists and waits on its e-mail verification (may be empty
    // when nobody named the address).
    std::optional<QString> verificationSentTo() const { return m_verificationSentTo; }
    bool canSubmit() const;

    void setCode(const QString& code);
    void submit();

    // The sentence for a refused completion.
    static QString failureText(const AuthFailure& failure, const SsoInviteHandoff& handoff,
                               const QString& providerLabel);

private:
    QCoro::Task<> run(QString code);

    SsoInviteHandoff m_handoff;
    SsoProvider m_provider;
    QString m_code;
    std::optional<QString> m_verificationSentTo;
};

}  // namespace varnu
