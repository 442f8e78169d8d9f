#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Cancellation.h"
#include "wire/APIError.h"
#include "wire/APIRequest.h"
#include "wire/TokenStore.h"
#include "wire/Wire.h"
#include "wire/WireAuth.h"

namespace varnu {

class Clock;
class HttpTransport;
class Reachability;
class SecretStore;

// The one road to the control plane for signed-in calls. Holds the session, keeps it in
// the keyring, refreshes it (one refresh at a time, however many calls need it), adds the
// bearer token and turns every failure into an APIError. Lives on the main thread; every
// member that waits is a coroutine, and the session may change at each wait.
//
//   MeResponse me = co_await client.get<MeResponse>(Endpoints::url("me"));
//   QByteArray answer = co_await client.post(Endpoints::url("me/profile"), request);
//   co_await client.del(Endpoints::url("me/cursor-api-key"));
//
// Destroying the client cancels what is in flight: waiting callers get APIError 0
// "cancelled" and must not touch the client afterwards.
class APIClient : public QObject {
    Q_OBJECT
public:
    enum class SessionState { signedOut, signedIn, reconnecting };
    // Why the session last ended: the person signed out, the refresh token ran out here, or
    // the control plane refused it (a restarted control plane forgets every session).
    enum class SignOutCause { asked, expired, refused };

    struct SsoCompletion {
        enum class Kind { signedIn, verificationSent };
        Kind kind = Kind::signedIn;
        std::optional<QString> email;  // verificationSent: where the e-mail went
        bool operator==(const SsoCompletion&) const = default;
    };

    // This computer's end-to-end device fingerprint, when it has one (sign-out and
    // revoke-others send it). Production passes E2EDeviceRegistry::fingerprintIfAvailable.
    using DeviceFingerprint = std::function<std::optional<QString>()>;
    using StateObserver = std::function<void(SessionState)>;

    // Loads the stored session; sends nothing and reports nothing.
    APIClient(SecretStore& secrets, Clock& clock, DeviceFingerprint fingerprint = {},
              QObject* parent = nullptr);
    // Reads nothing yet: the stored session is read by loadStoredSession, through `keyring`
    // (a worker of the process-wide pool when empty), so starting the app never waits for
    // the keyring before its window is up.
    struct LoadLater {
        WorkerRunner keyring;
    };
    APIClient(LoadLater later, SecretStore& secrets, Clock& clock,
              DeviceFingerprint fingerprint = {}, QObject* parent = nullptr);
    ~APIClient() override;
    // Requests made while `reachability` reports no network wait for one on the client's
    // clock, up to their timeout (see HttpTransport).
    void waitForConnectivity(Reachability* reachability);

    // The one observer of session-state reports, called synchronously as they happen (not
    // with the current state). Replaces any earlier observer.
    void observeState(StateObserver observer);
    // Why the last `signedOut` report came; `asked` before any.
    SignOutCause lastSignOutCause() const { return m_signOutCause; }
    bool isSignedIn() const { return m_session.has_value(); }
    // Reads the stored session when the client was made with LoadLater and has not read it
    // yet; otherwise returns at once. A sign-in that happens meanwhile is kept. Never throws.
    QCoro::Task<> loadStoredSession();
    std::optional<QString> currentAccessToken() const;
    // The signed-in user's id and e-mail as the session holds them.
    std::optional<QString> currentUserId() const;
    std::optional<QString> currentEmail() const;

    // Sign-in and session commands.
    QCoro::Task<> logIn(QString email, QString password);
    QCoro::Task<SsoProvidersResponse> ssoProviders();
    QCoro::Task<> exchangeSso(QString code, QString codeVerifier);
    QCoro::Task<SsoCompletion> completeSso(QString requestId, QString inviteCode,
                                           QString codeVerifier);
    // Never throws; signs out locally once the control plane answered or failed.
    QCoro::Task<> logOut();
    // Throws APIError, or DecodeError for an answer it cannot read.
    QCoro::Task<> revokeOtherSessions();
    // Refreshes when the access token has a minute or less left; never throws.
    QCoro::Task<> refreshIfNeeded();
    // Refreshes now, whatever the expiry (a socket was just refused the token); never throws.
    QCoro::Task<> refreshNow();

    // Typed signed-in read of any record: GET, bearer token, one refresh and retry after a
    // 401; a 2xx body that does not decode is APIError 200 "decode_failed".
    template <typename T>
    QCoro::Task<T> get(QUrl url) {
        return sendAuthenticated<T>(APIRequest::get(std::move(url)));
    }
    // `get`, with the answer decoded on a worker (long lists), so the caller's thread goes on
    // with its events meanwhile.
    template <typename T>
    QCoro::Task<T> getOnWorker(QUrl url, WorkerRunner decoder = {}) {
        QCoro::Task<QByteArray> raw = sendAuthenticatedRaw(APIRequest::get(std::move(url)));
        const QByteArray bytes = co_await std::move(raw);
        QCoro::Task<T> decoding = Wire::decodeOnWorker<T>(bytes, std::move(decoder));
        co_return co_await std::move(decoding);
    }

    // Signed-in writes: answer the 2xx body (possibly empty). Bodies are records with
    // toJson() or plain JSON objects; without a body nothing and no Content-Type is sent.
    QCoro::Task<QByteArray> post(QUrl url) { return verb("POST", std::move(url), {}); }
    QCoro::Task<QByteArray> patch(QUrl url) { return verb("PATCH", std::move(url), {}); }
    QCoro::Task<QByteArray> put(QUrl url) { return verb("PUT", std::move(url), {}); }
    QCoro::Task<QByteArray> del(QUrl url) { return verb("DELETE", std::move(url), {}); }
    template <JsonWritableRecord Body>
    QCoro::Task<QByteArray> post(QUrl url, const Body& body) {
        return verb("POST", std::move(url), Wire::encode(body));
    }
    template <JsonWritableRecord Body>
    QCoro::Task<QByteArray> patch(QUrl url, const Body& body) {
        return verb("PATCH", std::move(url), Wire::encode(body));
    }
    template <JsonWritableRecord Body>
    QCoro::Task<QByteArray> put(QUrl url, const Body& body) {
        return verb("PUT", std::move(url), Wire::encode(body));
    }
    template <JsonWritableRecord Body>
    QCoro::Task<QByteArray> del(QUrl url, const Body& body) {
        return verb("DELETE", std::move(url), Wire::encode(body));
    }
    QCoro::Task<QByteArray> post(QUrl url, const QJsonObject& body) {
        return verb("POST", std::move(url), Wire::encode(body));
    }

    // For calls that build their own request (headers, methods): the authenticated send
    // with refresh and single retry, typed or raw.
    template <typename T>
    QCoro::Task<T> sendAuthenticated(APIRequest request) {
        QCoro::Task<QByteArray> raw = sendAuthenticatedRaw(std::move(request));
        const QByteArray bytes = co_await std::move(raw);
        co_return Wire::decode<T>(bytes);
    }
    QCoro::Task<QByteArray> sendAuthenticatedRaw(APIRequest request);

    // Plain words for the person when the keyring refused to keep the sign-in.
    static QString notRememberedText();
    // Whether the keyring has refused to keep a session of this client.
    bool isSessionNotRemembered() const { return m_toldNotRemembered; }

Q_SIGNALS:
    // The keyring refused to keep the session: it lives only until the app quits, and the
    // next start asks to sign in again. Emitted once per client, at the first refusal.
    void sessionNotRemembered();

private:
    // Keeps the session in the keyring, and says so once when the keyring refuses.
    void keep(const StoredSession& session);
    struct RefreshFlight {
        bool done = false;
        std::optional<StoredSession> session;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct FlightAwaiter {
        RefreshFlight* flight;
        bool await_ready() const noexcept { return flight->done; }
        void await_suspend(std::coroutine_handle<> h) const { flight->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    // Rebuilds a request body for the session an attempt is sent with.
    using BodyForSession = std::function<QByteArray(const StoredSession&)>;

    QCoro::Task<QByteArray> verb(QByteArray method, QUrl url, std::optional<QByteArray> body);
    QCoro::Task<QByteArray> sendAuthenticatedRawWith(APIRequest request, BodyForSession body);
    QCoro::Task<QByteArray> sendRaw(APIRequest request);
    template <typename T>
    QCoro::Task<T> send(APIRequest request) {
        QCoro::Task<QByteArray> raw = sendRaw(std::move(request));
        const QByteArray bytes = co_await std::move(raw);
        co_return Wire::decode<T>(bytes);
    }
    QCoro::Task<StoredSession> refresh();
    QCoro::Task<> runRefresh(std::shared_ptr<RefreshFlight> flight, StoredSession from,
                             Generation::Ticket generation);
    void settleRefresh(RefreshFlight& flight, std::optional<StoredSession> fresh,
                       std::exception_ptr error, Generation::Ticket generation);
    void adopt(const LoginResponse& grant);
    void forceSignOut(SignOutCause cause);
    void report(SessionState state);
    std::optional<QString> deviceFingerprint() const;

    // A coroutine's hold on its client, checked after every wait: false once the client is
    // being destroyed or gone.
    struct Hold {
        QPointer<APIClient> client;
        Generation::Ticket ticket;
        bool alive() const { return client && client->m_lifetime.isCurrent(ticket); }
    };
    Hold hold() { return Hold{this, m_lifetime.current()}; }

    std::optional<StoredSession> m_session;
    std::shared_ptr<RefreshFlight> m_refreshFlight;
    StateObserver m_observer;
    SignOutCause m_signOutCause = SignOutCause::asked;
    // Bumped whenever the held session is replaced or dropped, so a refresh that finishes
    // late never puts back a session that is no longer the one held.
    Generation m_generation;
    // Bumped only by a sign-in or a sign-out: a call made for one signed-in user is never
    // retried with another user's token.
    Generation m_accountGeneration;
    TokenStore m_tokens;
    Clock& m_clock;
    DeviceFingerprint m_fingerprint;
    HttpTransport* m_transport;
    bool m_toldNotRemembered = false;
    std::optional<WorkerRunner> m_loadLater;  // set until the stored session has been read
    // Cancelled first thing in the destructor: a coroutine resumed while the client is being
    // torn down (its transfers are aborted there) sees it as gone, as it does once destroyed.
    Generation m_lifetime;
};

}  // namespace varnu
