#include "support/FakeAuthService.h"

namespace varnu::test {

namespace {
QString opt(const std::optional<QString>& v) {
    return v.value_or(QStringLiteral("<none>"));
}
}  // namespace

int FakeAuthService::count(const QString& name) const {
    int n = 0;
    for (const auto& c : calls)
        n += c.name == name;
    return n;
}

const FakeAuthService::Call* FakeAuthService::last(const QString& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

AuthFailure FakeAuthService::api(int status, const QString& code,
                                 std::optional<std::int64_t> retryAfter) {
    AuthFailure f;
    f.status = status;
    f.code = code;
    f.retryAfter = retryAfter;
    f.displayText = code.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : code;
    return f;
}

QCoro::Task<> FakeAuthService::answer(QString name, QStringList args) {
    calls.push_back({name, args});
    std::optional<AuthFailure> failure;
    if (auto it = failures.find(name); it != failures.end() && !it->isEmpty())
        failure = it->takeFirst();
    if (delay.count() > 0) {
        auto wait = m_clock.sleep(delay);
        co_await std::move(wait);
    }
    if (failure)
        throw AuthRejected(*failure);
}

QCoro::Task<> FakeAuthService::logIn(QString email, QString password) {
    auto t = answer(QStringLiteral("logIn"), {email, password});
    co_await std::move(t);
}

QCoro::Task<> FakeAuthService::reload() {
    ++reloads;
    co_return;
}

QCoro::Task<> FakeAuthService::resendVerification(QString email) {
    auto t = answer(QStringLiteral("resendVerification"), {email});
    co_await std::move(t);
}

QCoro::Task<> FakeAuthService::requestPasswordReset(QString email) {
    auto t = answer(QStringLiteral("requestPasswordReset"), {email});
    co_await std::move(t);
}

QCoro::Task<> FakeAuthService::confirmPasswordReset(QString token, QString newPassword) {
    auto t = answer(QStringLiteral("confirmPasswordReset"), {token, newPassword});
    co_await std::move(t);
}

QCoro::Task<InviteCheckAnswer> FakeAuthService::checkBetaInvite(QString code) {
    InviteCheckAnswer result{true, std::nullopt, std::nullopt};
    if (!inviteAnswers.isEmpty())
        result = inviteAnswers.takeFirst();
    auto t = answer(QStringLiteral("checkBetaInvite"), {code});
    co_await std::move(t);
    co_return result;
}

QCoro::Task<> FakeAuthService::signUp(QString email, QString password,
                                      std::optional<QString> displayName,
                                      std::optional<QString> inviteCode) {
    auto t = answer(QStringLiteral("signUp"), {email, password, opt(displayName), opt(inviteCode)});
    co_await std::move(t);
}

}  // namespace varnu::test
