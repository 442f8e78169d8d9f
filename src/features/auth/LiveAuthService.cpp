#include "features/auth/LiveAuthService.h"

#include "wire/APIClient.h"
#include "wire/APIError.h"
#include "wire/GuestAPI.h"

namespace varnu {

AuthFailure authFailureOf(const APIError& error) {
    AuthFailure f;
    f.status = error.status;
    f.code = error.code;
    f.retryAfter = error.retryAfter;
    f.displayText = error.displayText();
    if (error.body)
        f.bodyReason = error.body->reason;
    return f;
}

namespace {
// Runs a call and turns a control-plane failure into what the screens read.
template <typename T>
QCoro::Task<T> translated(QCoro::Task<T> call) {
    try {
        co_return co_await std::move(call);
    } catch (const APIError& error) {
        throw AuthRejected(authFailureOf(error));
    }
}

QCoro::Task<> translatedVoid(QCoro::Task<> call) {
    try {
        co_await std::move(call);
    } catch (const APIError& error) {
        throw AuthRejected(authFailureOf(error));
    }
}
}  // namespace

LiveAuthService::LiveAuthService(APIClient& api, GuestAPI& guest, Reload reload, QObject* parent)
    : QObject(parent), m_api(api), m_guest(guest), m_reload(std::move(reload)) {}

QCoro::Task<> LiveAuthService::logIn(QString email, QString password) {
    auto call = translatedVoid(m_api.logIn(std::move(email), std::move(password)));
    co_await std::move(call);
}

QCoro::Task<> LiveAuthService::reload() {
    if (!m_reload)
        co_return;
    auto call = m_reload();
    co_await std::move(call);
}

QCoro::Task<> LiveAuthService::resendVerification(QString email) {
    auto call = translatedVoid(m_guest.resendVerification(std::move(email)));
    co_await std::move(call);
}

QCoro::Task<> LiveAuthService::requestPasswordReset(QString email) {
    auto call = translatedVoid(m_guest.requestPasswordReset(std::move(email)));
    co_await std::move(call);
}

QCoro::Task<> LiveAuthService::confirmPasswordReset(QString token, QString newPassword) {
    auto call =
        translatedVoid(m_guest.confirmPasswordReset(std::move(token), std::move(newPassword)));
    co_await std::move(call);
}

QCoro::Task<InviteCheckAnswer> LiveAuthService::checkBetaInvite(QString code) {
    auto call = translated(m_guest.checkBetaInvite(std::move(code)));
    const BetaInviteCheckResponse answer = co_await std::move(call);
    co_return InviteCheckAnswer{answer.valid, answer.reason, answer.email};
}

QCoro::Task<> LiveAuthService::signUp(QString email, QString password,
                                      std::optional<QString> displayName,
                                      std::optional<QString> inviteCode) {
    auto call = translatedVoid(m_guest.signUp(std::move(email), std::move(password),
                                              displayName.value_or(QString()),
                                              inviteCode.value_or(QString())));
    co_await std::move(call);
}

}  // namespace varnu
