#pragma once

#include <QObject>
#include <functional>

#include "features/auth/AuthCalls.h"
#include "features/auth/AuthService.h"

namespace varnu {

class APIError;
class GuestAPI;
class WebAuthSession;
class AppModel;

// The signed-out screens' calls as the app makes them: what is done as the person (password
// sign-in followed by the app model's reload, single sign-on, invitations...) through its
// AuthCalls, everything else through the guest client. Every control-plane failure becomes an
// AuthRejected. It must outlive every screen and every late answer (the composition root owns it).
class LiveAuthService final : public QObject, public AuthService {
    Q_OBJECT
public:
    // Loads the signed-in user after a sign-in (the app model's reload); never throws.
    using Reload = std::function<QCoro::Task<>()>;

    LiveAuthService(AuthCalls calls, GuestAPI& guest, Reload reload, QObject* parent = nullptr);

    // The browser trips of single sign-on go through this session (none: no browser).
    void setWebAuth(WebAuthSession* session) { m_webAuth = session; }
    // The signed-in state the first-run gates read after their reload.
    void setModel(AppModel* model) { m_model = model; }

    QCoro::Task<> logIn(QString email, QString password) override;
    QCoro::Task<> reload() override;
    QCoro::Task<> resendVerification(QString email) override;
    QCoro::Task<> requestPasswordReset(QString email) override;
    QCoro::Task<> confirmPasswordReset(QString token, QString newPassword) override;
    QCoro::Task<InviteCheckAnswer> checkBetaInvite(QString code) override;
    QCoro::Task<> signUp(QString email, QString password, std::optional<QString> displayName,
                         std::optional<QString> inviteCode) override;
    QCoro::Task<std::vector<SsoProvider>> ssoProviders() override;
    QCoro::Task<SsoAttempt> ssoAuthorize(QString providerId) override;
    void cancelSso() override;
    QCoro::Task<SsoLinkAttempt> ssoLinkTrip(QString providerId) override;
    QCoro::Task<SsoLinks> ssoLinks() override;
    QCoro::Task<> exchangeSso(QString code, QString verifier) override;
    QCoro::Task<SsoCompleted> completeSso(QString request, QString inviteCode,
                                          QString verifier) override;
    QCoro::Task<> createAccount(QString name) override;
    QCoro::Task<> completeProfile(CompleteProfileRequest request) override;
    std::optional<QString> loadError() const override;
    std::optional<MeResponse> me() const override;
    QCoro::Task<> logOut() override;
    AppPhase::Kind phase() const override;
    QCoro::Task<InvitationPreview> invitationPreview(QString token) override;
    QCoro::Task<std::optional<QString>> acceptInvitation(QString token) override;
    QCoro::Task<> switchAccount(QString accountId) override;

private:
    AuthCalls m_calls;
    GuestAPI& m_guest;
    Reload m_reload;
    WebAuthSession* m_webAuth = nullptr;
    AppModel* m_model = nullptr;
};

// What the screens read of a control-plane error.
AuthFailure authFailureOf(const APIError& error);

}  // namespace varnu
