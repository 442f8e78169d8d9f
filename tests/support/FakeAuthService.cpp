/*
 * Plays the account service from queues and fields that a test fills beforehand. Most calls go
 * through answer(), which records the call, takes at most one queued failure, waits out the delay,
 * then throws or returns. A method with a queued result takes it before calling answer() and uses
 * a default when the queue is empty. The single sign-on trips, cancelSso and logOut record
 * themselves directly, and reload only counts, so neither the delay nor a queued failure touches
 * them.
 */
#include "support/FakeAuthService.h"

namespace varnu::test {

namespace {
// Keeps an absent optional distinct from an empty string in the recorded arguments.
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

// Searches from the newest call back and gives nullptr when there is none. The pointer leads into
// `calls`, so a later recorded call may invalidate it; read it before making another.
const FakeAuthService::Call* FakeAuthService::last(const QString& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

// Without a code the text falls back to the status: api(503) shows "HTTP 503", while api(409,
// "taken") shows "taken".
AuthFailure FakeAuthService::api(int status, const QString& code,
                                 std::optional<std::int64_t> retryAfter) {
    AuthFailure f;
    f.status = status;
    f.code = code;
    f.retryAfter = retryAfter;
    f.displayText = code.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : code;
    return f;
}

// The arguments are taken by value because the coroutine can outlive the caller's temporaries
// while it waits.
QCoro::Task<> FakeAuthService::answer(QString name, QStringList args) {
    calls.push_back({name, args});
    std::optional<AuthFailure> failure;
    // The failure is claimed before the wait, so overlapping calls get failures in the order they
    // were made, and one queued during the wait goes to a later call. The emptiness check matters
    // because a used-up list stays in the hash.
    if (auto it = failures.find(name); it != failures.end() && !it->isEmpty())
        failure = it->takeFirst();
    if (delay.count() > 0) {
        auto wait = m_clock.sleep(delay);
        co_await std::move(wait);
    }
    // Thrown only after the delay, so a test can look at the pending state before the failure
    // lands.
    if (failure)
        throw AuthRejected(*failure);
}

// A QCoro task starts running at once, so the call is already recorded when this method first
// suspends.
QCoro::Task<> FakeAuthService::logIn(QString email, QString password) {
    auto t = answer(QStringLiteral("logIn"), {email, password});
    co_await std::move(t);
}

// Finishes without waiting. `afterReload` is not used up, so it is applied again on later reloads
// until the test changes it.
QCoro::Task<> FakeAuthService::reload() {
    ++reloads;
    if (afterReload)
        signedIn = afterReload;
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
    // Taken before answer() runs, so a call that then fails has still used up its queued result.
    if (!inviteAnswers.isEmpty())
        result = inviteAnswers.takeFirst();
    auto t = answer(QStringLiteral("checkBetaInvite"), {code});
    co_await std::move(t);
    co_return result;
}

QCoro::Task<> FakeAuthService::signUp(QString email, QString password,
                                      std::optional<QString> displayName,
                                      std::optional<QString> inviteCode) {
    // The optional values always fill positions 2 and 3, so a test can index the arguments whether
    // or not they were given.
    auto t = answer(QStringLiteral("signUp"), {email, password, opt(displayName), opt(inviteCode)});
    co_await std::move(t);
}

QCoro::Task<std::vector<SsoProvider>> FakeAuthService::ssoProviders() {
    auto t = answer(QStringLiteral("ssoProviders"), {});
    co_await std::move(t);
    // A copy: co_return would move the member away.
    std::vector<SsoProvider> answered = providers;
    co_return answered;
}

QCoro::Task<SsoAttempt> FakeAuthService::ssoAuthorize(QString providerId) {
    calls.push_back({QStringLiteral("ssoAuthorize"), {providerId}});
    // A queued attempt is returned without touching `browser`, so there is no trip to deliver a
    // callback to or cancel.
    if (!attempts.isEmpty())
        co_return attempts.takeFirst();
    auto trip = browser.run(QUrl(QStringLiteral("http://127.0.0.1:1/start")));
    const WebAuthSession::Answer answer = co_await std::move(trip);
    // Any answer other than a callback address counts as a cancelled trip.
    if (answer.kind == WebAuthSession::Answer::Kind::url)
        co_return SsoCallback::readSignIn(answer.url, QString::fromLatin1(kVerifier));
    co_return SsoAttempt::cancelledTrip();
}

QCoro::Task<SsoLinkAttempt> FakeAuthService::ssoLinkTrip(QString providerId) {
    calls.push_back({QStringLiteral("ssoLinkTrip"), {providerId}});
    co_return linkAttempts.isEmpty() ? SsoLinkAttempt{true, {}} : linkAttempts.takeFirst();
}

QCoro::Task<SsoLinks> FakeAuthService::ssoLinks() {
    auto t = answer(QStringLiteral("ssoLinks"), {});
    co_await std::move(t);
    // Read after the wait, so a change the test makes to `links` during the delay is what the
    // caller gets.
    SsoLinks answered = links;
    co_return answered;
}

void FakeAuthService::cancelSso() {
    calls.push_back({QStringLiteral("cancelSso"), {}});
    // Ends a trip waiting in ssoAuthorize, which then reports itself as cancelled.
    browser.cancel();
}

QCoro::Task<> FakeAuthService::exchangeSso(QString code, QString verifier) {
    auto t = answer(QStringLiteral("exchangeSso"), {code, verifier});
    co_await std::move(t);
}

QCoro::Task<SsoCompleted> FakeAuthService::completeSso(QString request, QString inviteCode,
                                                       QString verifier) {
    SsoCompleted result;
    // As with the invite check, a queued completion is spent even if the call goes on to fail.
    if (!completions.isEmpty())
        result = completions.takeFirst();
    auto t = answer(QStringLiteral("completeSso"), {request, inviteCode, verifier});
    co_await std::move(t);
    co_return result;
}

QCoro::Task<> FakeAuthService::createAccount(QString name) {
    auto t = answer(QStringLiteral("createAccount"), {name});
    co_await std::move(t);
}

QCoro::Task<> FakeAuthService::completeProfile(CompleteProfileRequest request) {
    // Keeps the whole request next to the four text arguments recorded below, in which absent
    // optionals are flattened to a marker.
    profiles.push_back(request);
    auto t = answer(
        QStringLiteral("completeProfile"),
        {request.firstName, request.lastName, opt(request.companyName), opt(request.jobRole)});
    co_await std::move(t);
}

// Leaves `signedIn` and `phaseKind` as they were; a test that needs the signed-out state sets them
// itself.
QCoro::Task<> FakeAuthService::logOut() {
    calls.push_back({QStringLiteral("logOut"), {}});
    co_return;
}

QCoro::Task<InvitationPreview> FakeAuthService::invitationPreview(QString token) {
    InvitationPreview result{QStringLiteral("Acme"),
                             QStringLiteral("Ada"),
                             QStringLiteral("demo@varnu.dev"),
                             QStringLiteral("member"),
                             QStringLiteral("pending"),
                             std::nullopt,
                             false};
    // A queued preview replaces the pending default as a whole, so a test supplies all the fields
    // it cares about.
    if (!previews.isEmpty())
        result = previews.takeFirst();
    auto t = answer(QStringLiteral("invitationPreview"), {token});
    co_await std::move(t);
    co_return result;
}

QCoro::Task<std::optional<QString>> FakeAuthService::acceptInvitation(QString token) {
    auto t = answer(QStringLiteral("acceptInvitation"), {token});
    co_await std::move(t);
    // Copied after the wait; when the test sets no account id, the caller gets an empty optional.
    std::optional<QString> answered = acceptedAccountId;
    co_return answered;
}

// Only records the requested id: me() keeps answering the same user until a reload or the test
// changes it.
QCoro::Task<> FakeAuthService::switchAccount(QString accountId) {
    auto t = answer(QStringLiteral("switchAccount"), {accountId});
    co_await std::move(t);
}

}  // namespace varnu::test
