/*
 * Sends the account, invitation and status calls that go out without a session, and turns each
 * answer into a typed value or an APIError. Most calls build their URL with Endpoints and go
 * through send(), which read() wraps for GETs whose JSON is decoded. The build-number and health
 * calls use the transport directly because they bring their own timeout, and they turn an APIError
 * into a plain result. The transport is the only state the calls share.
 */
#include "wire/GuestAPI.h"

#include <QPointer>

#include "wire/Endpoints.h"
#include "wire/HttpTransport.h"
#include "wire/WireAuth.h"
#include "wire/WireUpdate.h"

namespace varnu {

namespace {

constexpr int kLatestBuildTimeoutMs = 15000;

std::optional<QString> unlessEmpty(const QString& s) {
    return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

// The password-reset confirmation: exactly "token" and "newPassword".
struct ResetConfirmBody {
    QString token;
    QString newPassword;
    QJsonObject toJson() const {
        return JsonWriter().set("token", token).set("newPassword", newPassword).object();
    }
};

}  // namespace

GuestAPI::GuestAPI(QObject* parent) : QObject(parent), m_transport(new HttpTransport(this)) {}

// The clock is kept by address and must outlive this object. The reachability is tracked by a
// QPointer, so requests started after it is gone are sent at once.
void GuestAPI::waitForConnectivity(Reachability* reachability, Clock& clock) {
    m_transport->waitForConnectivity(reachability, &clock);
}

GuestAPI::~GuestAPI() {
    // The transport is a child, deleted only later in the QObject destructor, so it still exists
    // here.
    m_transport->cancelAll();
}

QCoro::Task<QByteArray> GuestAPI::send(QByteArray method, QUrl url,
                                       std::optional<QByteArray> body) {
    // No session state here: a transport failure is reported to the caller only.
    return m_transport->send(
        APIRequest::withMethod(std::move(method), std::move(url), std::move(body)), {});
}

QCoro::Task<> GuestAPI::signUp(QString email, QString password, QString displayName,
                               QString inviteCode) {
    const SignupRequest body{email, password, unlessEmpty(displayName), unlessEmpty(inviteCode)};
    // QCoro tasks start eagerly: send() has already run to its first suspension here, and the
    // co_await only waits for the outcome and rethrows its APIError.
    QCoro::Task<QByteArray> sent =
        send("POST", Endpoints::url(QStringLiteral("auth/signup")), Wire::encode(body));
    co_await std::move(sent);
}

QCoro::Task<> GuestAPI::resendVerification(QString email) {
    const ResendVerificationRequest body{email};
    QCoro::Task<QByteArray> sent = send(
        "POST", Endpoints::url(QStringLiteral("auth/resend-verification")), Wire::encode(body));
    co_await std::move(sent);
}

QCoro::Task<> GuestAPI::requestPasswordReset(QString email) {
    const PasswordResetRequest body{email};
    QCoro::Task<QByteArray> sent = send(
        "POST", Endpoints::url(QStringLiteral("auth/password-reset/request")), Wire::encode(body));
    co_await std::move(sent);
}

QCoro::Task<> GuestAPI::confirmPasswordReset(QString token, QString newPassword) {
    const ResetConfirmBody body{token, newPassword};
    QCoro::Task<QByteArray> sent = send(
        "POST", Endpoints::url(QStringLiteral("auth/password-reset/confirm")), Wire::encode(body));
    co_await std::move(sent);
}

QCoro::Task<InvitationPreview> GuestAPI::invitationPreview(QString token) {
    // As a list element the token stays one path segment, even with a "/" in it. An empty token
    // gives an invalid URL, which fails as "invalid_request".
    QCoro::Task<InvitationPreviewResponse> reading =
        read<InvitationPreviewResponse>(Endpoints::url(QStringList{"invitations", token}));
    const InvitationPreviewResponse answer = co_await std::move(reading);
    co_return answer.invitation;
}

QCoro::Task<BetaInviteCheckResponse> GuestAPI::checkBetaInvite(QString code) {
    return read<BetaInviteCheckResponse>(Endpoints::url(QStringList{"beta-invites", code}));
}

QCoro::Task<PublicStatusResponse> GuestAPI::publicStatus() {
    return read<PublicStatusResponse>(Endpoints::url(QStringLiteral("public/status")));
}

QCoro::Task<std::optional<qint64>> GuestAPI::latestBuild() {
    APIRequest request = APIRequest::get(Endpoints::latestBuild());
    // Without this a 204 would count as success and its empty body would reach the parser.
    request.onlyOk = true;
    try {
        QCoro::Task<QByteArray> sent =
            m_transport->send(std::move(request), {}, kLatestBuildTimeoutMs);
        const QByteArray body = co_await std::move(sent);
        co_return parseBuildNumber(body, true);
    } catch (const APIError&) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> GuestAPI::controlPlaneDown(std::chrono::milliseconds timeout) {
    try {
        QCoro::Task<QByteArray> sent =
            m_transport->send(APIRequest::get(Endpoints::health()), {}, int(timeout.count()));
        co_await std::move(sent);
        co_return false;
    } catch (const APIError&) {
        // Any APIError counts as down: a 503, a timeout, and also a cancelled request.
        co_return true;
    }
}

}  // namespace varnu
