#pragma once

#include <QObject>
#include <functional>

#include "features/auth/AuthService.h"

namespace varnu {

class APIClient;
class APIError;
class GuestAPI;

// The signed-out screens' calls as the app makes them: password sign-in through the app's
// control-plane client followed by the app model's reload, everything else through the
// guest client. Every control-plane failure becomes an AuthRejected. It must outlive every
// screen and every late answer (the composition root owns it).
class LiveAuthService final : public QObject, public AuthService {
    Q_OBJECT
public:
    // Loads the signed-in user after a sign-in (the app model's reload); never throws.
    using Reload = std::function<QCoro::Task<>()>;

    LiveAuthService(APIClient& api, GuestAPI& guest, Reload reload, QObject* parent = nullptr);

    QCoro::Task<> logIn(QString email, QString password) override;
    QCoro::Task<> reload() override;
    QCoro::Task<> resendVerification(QString email) override;
    QCoro::Task<> requestPasswordReset(QString email) override;
    QCoro::Task<> confirmPasswordReset(QString token, QString newPassword) override;
    QCoro::Task<InviteCheckAnswer> checkBetaInvite(QString code) override;
    QCoro::Task<> signUp(QString email, QString password, std::optional<QString> displayName,
                         std::optional<QString> inviteCode) override;

private:
    APIClient& m_api;
    GuestAPI& m_guest;
    Reload m_reload;
};

// What the screens read of a control-plane error.
AuthFailure authFailureOf(const APIError& error);

}  // namespace varnu
