#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

#include "features/auth/AuthService.h"
#include "platform/Clock.h"
#include "platform/WebAuthSession.h"

namespace varnu::test {

// Scripted answers for the signed-out screens. Every call is recorded with its arguments,
// waits `delay` on the given clock (none when zero), then fails with the next queued
// failure for its name or succeeds.
class FakeAuthService final : public AuthService {
public:
    explicit FakeAuthService(Clock& clock) : m_clock(clock) {}

    struct Call {
        QString name;
        QStringList args;  // absent optionals are "<none>"
    };
    std::vector<Call> calls;
    std::chrono::milliseconds delay{0};
    QHash<QString, QList<AuthFailure>> failures;
    QList<InviteCheckAnswer> inviteAnswers;  // default when empty: valid, no address
    int reloads = 0;
    std::vector<SsoProvider> providers;
    // Sign-in trips answer the next queued attempt; with none queued a trip waits on
    // `browser` (deliver a callback to it, or cancel) and reads it with kVerifier.
    QList<SsoAttempt> attempts;
    WebAuthSession browser{[](const QUrl&) { return true; }};
    static constexpr const char kVerifier[] = "FAKE-VERIFIER";
    QList<SsoCompleted> completions;  // default when empty: signed in

    void failNext(const QString& name, AuthFailure failure) { failures[name].append(failure); }
    int count(const QString& name) const;
    const Call* last(const QString& name) const;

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
    QList<SsoLinkAttempt> linkAttempts;  // default when empty: cancelled
    SsoLinks links;
    QCoro::Task<> exchangeSso(QString code, QString verifier) override;
    QCoro::Task<SsoCompleted> completeSso(QString request, QString inviteCode,
                                          QString verifier) override;
    QCoro::Task<> createAccount(QString name) override;
    QCoro::Task<> completeProfile(CompleteProfileRequest request) override;
    std::optional<QString> loadError() const override { return reloadError; }
    std::optional<MeResponse> me() const override { return signedIn; }
    QCoro::Task<> logOut() override;
    AppPhase::Kind phase() const override { return phaseKind; }
    QCoro::Task<InvitationPreview> invitationPreview(QString token) override;
    QCoro::Task<std::optional<QString>> acceptInvitation(QString token) override;
    QCoro::Task<> switchAccount(QString accountId) override;

    AppPhase::Kind phaseKind = AppPhase::Kind::Ready;
    QList<InvitationPreview> previews;  // default when empty: a pending invitation
    std::optional<QString> acceptedAccountId;

    // What a reload leaves: `afterReload` (when set) replaces `signedIn` at each reload.
    std::optional<QString> reloadError;
    std::optional<MeResponse> signedIn;
    std::optional<MeResponse> afterReload;
    std::vector<CompleteProfileRequest> profiles;

    static AuthFailure api(int status, const QString& code = {},
                           std::optional<std::int64_t> retryAfter = {});

private:
    QCoro::Task<> answer(QString name, QStringList args);
    Clock& m_clock;
};

}  // namespace varnu::test
