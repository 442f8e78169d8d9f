/*
 * Carries the calls of the signed-out screens to the person's AuthCalls or to the guest client,
 * and turns an APIError from most of them into an AuthRejected holding an AuthFailure. Single
 * sign-on takes several calls: ssoAuthorize() makes the browser trip and returns a code with its
 * verifier, exchangeSso() spends them, and reload() then loads the user. Until setWebAuth() is
 * called the trips answer no_browser, and until setModel() is called the state readers give
 * neutral values. Parameters are taken by value, so each coroutine owns its strings while it is
 * suspended.
 */
#include "features/auth/LiveAuthService.h"

#include <QPointer>

#include "features/auth/SsoPkce.h"
#include "platform/WebAuthSession.h"
#include "state/AppModel.h"
#include "wire/APIError.h"
#include "wire/Endpoints.h"
#include "wire/GuestAPI.h"

namespace varnu {

// Status, code, retry delay and display text are copied for any error. The four body fields are
// filled only when the error carries a body, so a reader must expect them at their defaults.
AuthFailure authFailureOf(const APIError& error) {
    AuthFailure f;
    f.status = error.status;
    f.code = error.code;
    f.retryAfter = error.retryAfter;
    f.displayText = error.displayText();
    if (error.body) {
        f.bodyReason = error.body->reason;
        f.bodyEmail = error.body->email;
        f.bodyAccountName = error.body->accountName;
        f.bodyStatus = error.body->status;
    }
    return f;
}

namespace {
// Runs a call and turns a control-plane failure into what the screens read.
template <typename T>
QCoro::Task<T> translated(QCoro::Task<T> call) {
    // The task passed in was made by the caller, so this covers failures that surface at the
    // co_await. Exceptions other than APIError pass through unchanged.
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

// The guest client is held by reference and must outlive this object, while the calls and the
// reload function are moved in and owned here.
LiveAuthService::LiveAuthService(AuthCalls calls, GuestAPI& guest, Reload reload, QObject* parent)
    : QObject(parent), m_calls(std::move(calls)), m_guest(guest), m_reload(std::move(reload)) {}

QCoro::Task<> LiveAuthService::logIn(QString email, QString password) {
    auto call = translatedVoid(m_calls.logIn(std::move(email), std::move(password)));
    co_await std::move(call);
}

QCoro::Task<> LiveAuthService::reload() {
    // An empty function would throw std::bad_function_call when called, so without a reload this
    // finishes at once as a success.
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
    // An answer whose valid is false is returned like any other, with its reason. A caller has to
    // look at the flag and not count on an exception.
    const BetaInviteCheckResponse answer = co_await std::move(call);
    co_return InviteCheckAnswer{answer.valid, answer.reason, answer.email};
}

QCoro::Task<> LiveAuthService::signUp(QString email, QString password,
                                      std::optional<QString> displayName,
                                      std::optional<QString> inviteCode) {
    // A missing display name or invite code goes on as an empty string, so the guest client gets
    // the same kind of value whether the person left the field out or blank.
    auto call = translatedVoid(m_guest.signUp(std::move(email), std::move(password),
                                              displayName.value_or(QString()),
                                              inviteCode.value_or(QString())));
    co_await std::move(call);
}

QCoro::Task<std::vector<SsoProvider>> LiveAuthService::ssoProviders() {
    // Written out instead of using translated(), because one status is an answer and not a
    // failure: 404 gives an empty provider list, while 500, for example, is thrown as
    // AuthRejected.
    try {
        auto call = m_calls.ssoProviders();
        SsoProvidersResponse answer = co_await std::move(call);
        co_return std::move(answer.providers);
    } catch (const APIError& error) {
        // A control plane without single sign-on has no such page.
        if (error.status == 404)
            co_return std::vector<SsoProvider>{};
        throw AuthRejected(authFailureOf(error));
    }
}

QCoro::Task<SsoAttempt> LiveAuthService::ssoAuthorize(QString providerId) {
    // A fresh pair for each trip. The challenge goes out in the start address and the verifier
    // waits in this frame until the browser returns; the two must come from the same pair for the
    // later exchange to succeed.
    const SsoPkce pkce = SsoPkce::generate();
    const QUrl start = Endpoints::ssoStart(providerId, pkce.challenge);
    QPointer<WebAuthSession> session(m_webAuth);
    if (!session)
        co_return SsoAttempt::stopped({QStringLiteral("no_browser"), {}, {}});
    auto trip = session->run(start);
    const WebAuthSession::Answer answer = co_await std::move(trip);
    // A returned address is not yet a success: readSignIn() decides what it means and attaches the
    // verifier. A missing browser leaves the switch and ends in the same no_browser stop as a
    // missing session.
    switch (answer.kind) {
        case WebAuthSession::Answer::Kind::url:
            co_return SsoCallback::readSignIn(answer.url, pkce.verifier);
        case WebAuthSession::Answer::Kind::cancelled:
            co_return SsoAttempt::cancelledTrip();
        case WebAuthSession::Answer::Kind::noBrowser:
            break;
    }
    co_return SsoAttempt::stopped({QStringLiteral("no_browser"), {}, {}});
}

QCoro::Task<SsoLinkAttempt> LiveAuthService::ssoLinkTrip(QString providerId) {
    // Only the challenge travels; the verifier of a link trip is never asked for.
    const QUrl start = Endpoints::ssoLinkStart(providerId, SsoPkce::generate().challenge);
    QPointer<WebAuthSession> session(m_webAuth);
    if (!session)
        co_return SsoLinkAttempt{false, QStringLiteral("no_browser")};
    auto trip = session->run(start);
    const WebAuthSession::Answer answer = co_await std::move(trip);
    // The first field is true only for a cancelled trip. Otherwise the second holds what
    // readLink() found in the returned address, or no_browser.
    switch (answer.kind) {
        case WebAuthSession::Answer::Kind::url:
            co_return SsoLinkAttempt{false, SsoCallback::readLink(answer.url)};
        case WebAuthSession::Answer::Kind::cancelled:
            co_return SsoLinkAttempt{true, {}};
        case WebAuthSession::Answer::Kind::noBrowser:
            break;
    }
    co_return SsoLinkAttempt{false, QStringLiteral("no_browser")};
}

QCoro::Task<SsoLinks> LiveAuthService::ssoLinks() {
    auto call = translated(m_calls.ssoLinks());
    co_return co_await std::move(call);
}

void LiveAuthService::cancelSso() {
    // Works on the session as a whole and not on one trip, so sign-in and link trips are cancelled
    // through the same call.
    if (m_webAuth)
        m_webAuth->cancel();
}

QCoro::Task<> LiveAuthService::exchangeSso(QString code, QString verifier) {
    auto call = translatedVoid(m_calls.exchangeSso(std::move(code), std::move(verifier)));
    co_await std::move(call);
}

QCoro::Task<SsoCompleted> LiveAuthService::completeSso(QString request, QString inviteCode,
                                                       QString verifier) {
    auto call = translated(
        m_calls.completeSso(std::move(request), std::move(inviteCode), std::move(verifier)));
    co_return co_await std::move(call);
}

QCoro::Task<> LiveAuthService::createAccount(QString name) {
    // Callers learn only of success or AuthRejected; whatever else the call answers is dropped
    // here.
    auto call = translated(m_calls.createAccount(std::move(name)));
    co_await std::move(call);
}

QCoro::Task<> LiveAuthService::completeProfile(CompleteProfileRequest request) {
    auto call = translatedVoid(m_calls.completeProfile(std::move(request)));
    co_await std::move(call);
}

std::optional<QString> LiveAuthService::loadError() const {
    // Without a model there is no error to report, which reads the same as a model that has none.
    return m_model ? m_model->loadError() : std::nullopt;
}

std::optional<MeResponse> LiveAuthService::me() const {
    return m_model ? m_model->me() : std::nullopt;
}

QCoro::Task<> LiveAuthService::logOut() {
    auto call = m_calls.logOut();
    co_await std::move(call);
}

AppPhase::Kind LiveAuthService::phase() const {
    // Launching stands in while no model is set, so a caller is not told that somebody is signed
    // in or out before that is known.
    return m_model ? m_model->phase().kind : AppPhase::Kind::Launching;
}

QCoro::Task<InvitationPreview> LiveAuthService::invitationPreview(QString token) {
    auto call = translated(m_guest.invitationPreview(std::move(token)));
    co_return co_await std::move(call);
}

QCoro::Task<std::optional<QString>> LiveAuthService::acceptInvitation(QString token) {
    auto call = translated(m_calls.acceptInvitation(std::move(token)));
    // Accepting does not switch to the joined account. The id goes back to the caller, who can
    // pass it to switchAccount(), and has to allow for there being none.
    const AcceptInvitationResponse answer = co_await std::move(call);
    co_return answer.accountId;
}

QCoro::Task<> LiveAuthService::switchAccount(QString accountId) {
    auto call = translatedVoid(m_calls.switchAccount(std::move(accountId)));
    co_await std::move(call);
}

}  // namespace varnu
