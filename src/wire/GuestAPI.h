#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <optional>

#include "wire/APIRequest.h"
#include "wire/Wire.h"
#include "wire/WireBetaInvites.h"
#include "wire/WireStatus.h"
#include "wire/WireTeam.h"

namespace varnu {

class Clock;
class HttpTransport;
class Reachability;

// The calls that need nobody signed in: sign-up, verification e-mail, password reset,
// invitation preview, invite-code check and the public status. They never carry a bearer
// token or a cookie, never refresh and never change the signed-in state; a 401 is an
// ordinary failure. Every failure is an APIError.
class GuestAPI : public QObject {
    Q_OBJECT
public:
    explicit GuestAPI(QObject* parent = nullptr);
    ~GuestAPI() override;  // cancels what is in flight
    // Calls made while `reachability` reports no network wait for one (see HttpTransport).
    void waitForConnectivity(Reachability* reachability, Clock& clock);

    // An empty display name or invite code is sent as absent.
    QCoro::Task<> signUp(QString email, QString password, QString displayName, QString inviteCode);
    QCoro::Task<> resendVerification(QString email);
    QCoro::Task<> requestPasswordReset(QString email);
    QCoro::Task<> confirmPasswordReset(QString token, QString newPassword);
    // The invitation itself, not the envelope around it.
    QCoro::Task<InvitationPreview> invitationPreview(QString token);
    QCoro::Task<BetaInviteCheckResponse> checkBetaInvite(QString code);
    QCoro::Task<PublicStatusResponse> publicStatus();
    // The newest published build's number, from the download host; nullopt on any failure
    // (no answer within 15 seconds, a status other than 200, a body that is not a number).
    QCoro::Task<std::optional<qint64>> latestBuild();
    // Whether the control plane itself is down, asked of its health endpoint: true when it
    // cannot be reached within `timeout` or does not answer 2xx. A live session asks while
    // its socket keeps failing, to tell "the service is updating" from "the agent is not
    // answering". Never throws.
    static constexpr std::chrono::milliseconds kHealthTimeout{4000};
    QCoro::Task<bool> controlPlaneDown(std::chrono::milliseconds timeout = kHealthTimeout);

private:
    QCoro::Task<QByteArray> send(QByteArray method, QUrl url, std::optional<QByteArray> body);
    template <typename T>
    QCoro::Task<T> read(QUrl url) {
        QCoro::Task<QByteArray> sent = send("GET", std::move(url), std::nullopt);
        const QByteArray bytes = co_await std::move(sent);
        co_return Wire::decode<T>(bytes);
    }

    HttpTransport* m_transport;
};

}  // namespace varnu
