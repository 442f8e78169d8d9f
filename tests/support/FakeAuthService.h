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

    static AuthFailure api(int status, const QString& code = {},
                           std::optional<std::int64_t> retryAfter = {});

private:
    QCoro::Task<> answer(QString name, QStringList args);
    Clock& m_clock;
};

}  // namespace varnu::test
