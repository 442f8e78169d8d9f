/*
 * Holds the signed-in session and sends authenticated requests with its access token. A 401 leads
 * to one refresh, shared by the calls that need it at the same time, and then to a single retry.
 * Sign-in paths end in `adopt`, sign-out in `forceSignOut`, and a refresh takes effect in
 * `settleRefresh`. `m_generation` advances on refresh, sign-in and sign-out, `m_accountGeneration`
 * only on the last two, so a waiting call can tell a renewed session from another account.
 * Coroutines that use members after suspending take a hold first and check it on resuming, since
 * the client may be gone by then.
 */
#include "wire/APIClient.h"

#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Diagnostics.h"
#include "wire/Endpoints.h"
#include "wire/HttpTransport.h"

namespace varnu {

namespace {

// Status 0 lies outside the range `isRefusal` accepts, so a cancelled call is not mistaken for the
// server refusing the session.
APIError cancelled() {
    return APIError(0, QStringLiteral("cancelled"));
}

bool isRefusal(const APIError& e) {
    // A refused refresh token signs out; a timeout or a rate limit is only a pause.
    return e.status >= 400 && e.status <= 499 && e.status != 408 && e.status != 429;
}

QByteArray bearer(const QString& token) {
    return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

}  // namespace

// Reads the token store during construction, so the stored session, if there is one, is in place
// before the first request.
APIClient::APIClient(SecretStore& secrets, Clock& clock, DeviceFingerprint fingerprint,
                     QObject* parent)
    : QObject(parent),
      m_tokens(secrets),
      m_clock(clock),
      m_fingerprint(std::move(fingerprint)),
      m_transport(new HttpTransport(this)) {
    m_session = m_tokens.load();
}

// Leaves the session empty until `loadStoredSession` has run; an authenticated request made before
// that fails with `not_signed_in` unless a sign-in came first.
APIClient::APIClient(LoadLater later, SecretStore& secrets, Clock& clock,
                     DeviceFingerprint fingerprint, QObject* parent)
    : QObject(parent),
      m_tokens(secrets),
      m_clock(clock),
      m_fingerprint(std::move(fingerprint)),
      m_transport(new HttpTransport(this)),
      m_loadLater(std::move(later.keyring)) {}

QCoro::Task<> APIClient::loadStoredSession() {
    if (!m_loadLater)
        co_return;
    const Hold hold = this->hold();
    // The worker gets its own copy of the token store, so the read does not reach into this
    // object, which may be destroyed while it runs.
    const TokenStore tokens = m_tokens;
    QCoro::Task<std::optional<StoredSession>> reading =
        onWorker<std::optional<StoredSession>>([tokens] { return tokens.load(); }, *m_loadLater);
    const std::optional<StoredSession> stored = co_await std::move(reading);
    // The second test covers two overlapping calls: the one that finishes first resets
    // `m_loadLater`, and the other then leaves without applying its result.
    if (!hold.alive() || !m_loadLater)
        co_return;
    m_loadLater.reset();
    // A sign-in completed while the keyring was being read is newer than what was stored, so it is
    // kept.
    if (!m_session)
        m_session = stored;
}

void APIClient::waitForConnectivity(Reachability* reachability) {
    m_transport->waitForConnectivity(reachability, &m_clock);
}

QString APIClient::notRememberedText() {
    return QStringLiteral(
        "Your sign-in couldn't be saved to the system keyring, so you'll need to sign in "
        "again the next time you open Varnu.");
}

// A failed save does not undo the sign-in: the session goes on in memory. The signal is sent at
// most once per client, although each later refresh tries to save again.
void APIClient::keep(const StoredSession& session) {
    if (m_tokens.save(session) || m_toldNotRemembered)
        return;
    m_toldNotRemembered = true;
    Q_EMIT sessionNotRemembered();
}

APIClient::~APIClient() {
    // The lifetime ends before the transfers are cancelled, so a call that resumes because of the
    // cancellation finds its hold dead and leaves the members alone.
    m_lifetime.cancel();
    m_transport->cancelAll();
}

void APIClient::observeState(StateObserver observer) {
    m_observer = std::move(observer);
}

std::optional<QString> APIClient::currentAccessToken() const {
    if (!m_session)
        return std::nullopt;
    return m_session->accessToken;
}

std::optional<QString> APIClient::currentUserId() const {
    if (!m_session)
        return std::nullopt;
    return m_session->userId;
}

std::optional<QString> APIClient::currentEmail() const {
    if (!m_session)
        return std::nullopt;
    return m_session->email;
}

void APIClient::report(SessionState state) {
    if (m_observer)
        m_observer(state);
}

std::optional<QString> APIClient::deviceFingerprint() const {
    if (!m_fingerprint)
        return std::nullopt;
    // The fingerprint function is supplied from outside and may throw; a failure counts the same
    // as having none.
    try {
        return m_fingerprint();
    } catch (...) {
        return std::nullopt;  // sign-out goes on without one
    }
}

// ---- request pipeline ----

QCoro::Task<QByteArray> APIClient::sendRaw(APIRequest request) {
    // The hold is captured by the callback below as well, because a transfer can fail after the
    // client is gone, when reporting through `this` would be invalid.
    const Hold hold = this->hold();
    // Any transfer failure that is not a cancellation tells the observer we are cut off.
    std::function<void()> onTransport = [this, hold]() {
        if (hold.alive())
            report(SessionState::reconnecting);
    };
    QCoro::Task<QByteArray> sent = m_transport->send(std::move(request), std::move(onTransport));
    QByteArray bytes = co_await std::move(sent);
    co_return bytes;
}

QCoro::Task<QByteArray> APIClient::verb(QByteArray method, QUrl url,
                                        std::optional<QByteArray> body) {
    return sendAuthenticatedRaw(
        APIRequest::withMethod(std::move(method), std::move(url), std::move(body)));
}

QCoro::Task<QByteArray> APIClient::sendAuthenticatedRaw(APIRequest request) {
    return sendAuthenticatedRawWith(std::move(request), {});
}

// `bodyFor`, when given, builds the body anew for each attempt from the session that attempt is
// sent with. Without it both attempts carry the body of `request`, which is why `request` is
// copied for the first attempt and not moved.
QCoro::Task<QByteArray> APIClient::sendAuthenticatedRawWith(APIRequest request,
                                                            BodyForSession bodyFor) {
    if (!m_session)
        throw APIError(401, QStringLiteral("not_signed_in"));
    const Hold hold = this->hold();
    // Taken from the account generation, since a refresh also advances `m_generation` and would
    // make a call from the same account look foreign.
    const Generation::Ticket owner = m_accountGeneration.current();

    const QString sentToken = m_session->accessToken;
    APIRequest first = request;
    first.setHeader("Authorization", bearer(sentToken));
    if (bodyFor)
        first.body = bodyFor(*m_session);
    std::optional<APIError> unauthorised;
    try {
        QCoro::Task<QByteArray> sent = sendRaw(std::move(first));
        QByteArray bytes = co_await std::move(sent);
        co_return bytes;
    } catch (const APIError& e) {
        // A 401 with this code is about the password the person typed, not about the token, so
        // refreshing would not help and the error goes straight to the caller.
        if (e.status != 401 || e.code == QLatin1StringView("invalid_current_password"))
            throw;
        // The error is kept and handled below because C++ does not allow `co_await` inside a catch
        // block.
        unauthorised = e;
    }
    if (!hold.alive())
        throw cancelled();
    if (!m_accountGeneration.isCurrent(owner))
        throw *unauthorised;  // signed out or in as someone else meanwhile

    // A 401 that comes back after another call already refreshed the session is answered
    // by that refresh: retry with the token held now instead of refreshing again.
    std::optional<StoredSession> fresh;
    // For example, two calls go out with token A and both get 401. The first refreshes to B; when
    // the second one's answer arrives, A differs from B and no refresh is running, so it retries
    // with B. Were the refresh still running, it would join it through `refresh`.
    if (m_session && m_session->accessToken != sentToken && !m_refreshFlight) {
        fresh = m_session;
    } else {
        QCoro::Task<StoredSession> refreshing = refresh();
        fresh = co_await std::move(refreshing);
        if (!hold.alive())
            throw cancelled();
        // Checked again after the wait: retrying now would send one account's request with another
        // account's token.
        if (!m_accountGeneration.isCurrent(owner))
            throw *unauthorised;
    }

    // One retry with the new token; a second 401 reaches the caller as it is.
    APIRequest second = request;
    second.setHeader("Authorization", bearer(fresh->accessToken));
    if (bodyFor)
        second.body = bodyFor(*fresh);
    QCoro::Task<QByteArray> retried = sendRaw(std::move(second));
    QByteArray bytes = co_await std::move(retried);
    co_return bytes;
}

// ---- refresh ----

QCoro::Task<StoredSession> APIClient::refresh() {
    // A refresh already under way is joined, not repeated, so its refresh token is sent once
    // however many calls need a new session. The local pointer keeps the flight alive after
    // `m_refreshFlight` is reset.
    if (m_refreshFlight) {
        std::shared_ptr<RefreshFlight> flight = m_refreshFlight;
        co_await FlightAwaiter{flight.get()};
        if (flight->error)
            std::rethrow_exception(flight->error);
        // Returns a copy, because other waiters read the same flight.
        co_return StoredSession(*flight->session);
    }
    // The expiry instant itself counts as expired. With no session held, the sign-out is recorded
    // as asked for, not as an expiry.
    if (!m_session || !(m_clock.now() < m_session->refreshExpiresAt)) {
        forceSignOut(m_session ? SignOutCause::expired : SignOutCause::asked);
        throw APIError(401, QStringLiteral("invalid_refresh"));
    }
    std::shared_ptr<RefreshFlight> flight = std::make_shared<RefreshFlight>();
    // Stored before the refresh starts, so that a call arriving from then on finds the flight and
    // joins it.
    m_refreshFlight = flight;
    // Runs detached with its own copy of the session and the present generation, so it belongs to
    // no single caller and can later tell whether that session is still the one held.
    detach(runRefresh(flight, *m_session, m_generation.current()), "session refresh");
    co_await FlightAwaiter{flight.get()};
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return StoredSession(*flight->session);
}

QCoro::Task<> APIClient::runRefresh(std::shared_ptr<RefreshFlight> flight, StoredSession from,
                                    Generation::Ticket generation) {
    const Hold hold = this->hold();
    std::optional<StoredSession> fresh;
    std::exception_ptr error;
    try {
        APIRequest request =
            APIRequest::withMethod("POST", Endpoints::url(QStringLiteral("auth/refresh")),
                                   Wire::encode(RefreshRequest{from.refreshToken}));
        QCoro::Task<RefreshResponse> sent = send<RefreshResponse>(std::move(request));
        const RefreshResponse answer = co_await std::move(sent);
        if (!hold.alive())
            throw cancelled();
        // The answer brings tokens and expiries but the user does not change, so the id and email
        // carry over from the old session. The access expiry is counted from the local clock: an
        // answer at 10:00:00 with `expiresIn` 900 expires at 10:15:00.
        fresh = StoredSession{answer.accessToken,  m_clock.now().addSecs(answer.expiresIn),
                              answer.refreshToken, answer.refreshExpiresAt,
                              from.userId,         from.email};
    } catch (...) {
        error = std::current_exception();
    }
    // The outcome is settled before anyone is resumed, so waiters find either a session or an
    // error in the flight, and the client's own session already up to date.
    if (hold.alive()) {
        settleRefresh(*flight, std::move(fresh), error, generation);
    } else {
        flight->error = std::make_exception_ptr(cancelled());
    }
    flight->done = true;
    // The list is moved out first, so a resumed caller cannot alter it while it is being walked.
    const std::vector<std::coroutine_handle<>> waiters = std::move(flight->waiters);
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

void APIClient::settleRefresh(RefreshFlight& flight, std::optional<StoredSession> fresh,
                              std::exception_ptr error, Generation::Ticket generation) {
    // A sign-out may already have dropped this flight and a newer one taken its place; only its
    // own entry is cleared.
    if (m_refreshFlight.get() == &flight)
        m_refreshFlight.reset();
    if (!m_generation.isCurrent(generation)) {
        // The session this refresh started from was replaced (a new sign-in) or dropped
        // (sign-out) meanwhile: its outcome changes nothing, and the calls that waited for
        // it belonged to that session, so they fail.
        flight.error = std::make_exception_ptr(APIError(401, QStringLiteral("not_signed_in")));
        return;
    }
    if (fresh) {
        // Only the session generation advances. The account generation stays, which lets the calls
        // waiting for this refresh go on to their retry.
        m_generation.cancel();
        m_session = fresh;
        keep(*fresh);
        flight.session = std::move(fresh);
        return;
    }
    flight.error = error;
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        // A 401 or 403 ends the session here. A 408, 429 or 503, or an error that is not an
        // `APIError`, falls through: the session is kept and the observer hears that it is
        // reconnecting.
        if (isRefusal(e)) {
            forceSignOut(SignOutCause::refused);
            return;
        }
    } catch (...) {
    }
    report(SessionState::reconnecting);
}

// Everything is cleared before the observer is told, so an observer that reads the client back
// finds it signed out. The cause is stored first for the same reason.
void APIClient::forceSignOut(SignOutCause cause) {
    m_signOutCause = cause;
    m_generation.cancel();
    m_accountGeneration.cancel();
    m_session.reset();
    m_refreshFlight.reset();  // a refresh in flight finishes unheeded
    m_tokens.clear();
    report(SessionState::signedOut);
}

QCoro::Task<> APIClient::refreshIfNeeded() {
    if (!m_session)
        co_return;
    // Refreshes once less than a minute of the token is left: one that expires at 12:00:00 is
    // renewed from just after 11:59:00. The failure is swallowed because `settleRefresh` or
    // `forceSignOut` has already dealt with the session.
    if (m_clock.now() > m_session->accessExpiresAt.addSecs(-60)) {
        try {
            QCoro::Task<StoredSession> refreshing = refresh();
            co_await std::move(refreshing);
        } catch (...) {
        }
    }
}

// Refreshes whatever the access token's expiry says, joining a refresh already under way. Failures
// are dropped as in `refreshIfNeeded`.
QCoro::Task<> APIClient::refreshNow() {
    if (!m_session)
        co_return;
    try {
        QCoro::Task<StoredSession> refreshing = refresh();
        co_await std::move(refreshing);
    } catch (...) {
    }
}

// ---- sign-in and session commands ----

void APIClient::adopt(const LoginResponse& grant) {
    // Both generations advance, so calls and refreshes begun under the previous session cannot act
    // on this one.
    m_generation.cancel();
    m_accountGeneration.cancel();
    m_session = StoredSession{grant.accessToken,  m_clock.now().addSecs(grant.expiresIn),
                              grant.refreshToken, grant.refreshExpiresAt,
                              grant.user.id,      grant.user.email};
    keep(*m_session);
    report(SessionState::signedIn);
}

QCoro::Task<> APIClient::logIn(QString email, QString password) {
    const Hold hold = this->hold();
    APIRequest request =
        APIRequest::withMethod("POST", Endpoints::url(QStringLiteral("auth/login")),
                               Wire::encode(LoginRequest{std::move(email), std::move(password)}));
    request.setHeader("X-Varnu-Client", "mobile");
    QCoro::Task<LoginResponse> sent = send<LoginResponse>(std::move(request));
    // A failed request throws here, before `adopt`, and so leaves a session already held as it
    // was.
    const LoginResponse grant = co_await std::move(sent);
    if (!hold.alive())
        throw cancelled();
    adopt(grant);
}

QCoro::Task<SsoProvidersResponse> APIClient::ssoProviders() {
    return send<SsoProvidersResponse>(
        APIRequest::get(Endpoints::url(QStringLiteral("auth/sso/providers"))));
}

QCoro::Task<> APIClient::exchangeSso(QString code, QString codeVerifier) {
    const Hold hold = this->hold();
    APIRequest request = APIRequest::withMethod(
        "POST", Endpoints::url(QStringLiteral("auth/sso/exchange")),
        Wire::encode(SsoExchangeRequest{std::move(code), std::move(codeVerifier)}));
    QCoro::Task<LoginResponse> sent = send<LoginResponse>(std::move(request));
    const LoginResponse grant = co_await std::move(sent);
    if (!hold.alive())
        throw cancelled();
    adopt(grant);
}

QCoro::Task<APIClient::SsoCompletion> APIClient::completeSso(QString requestId, QString inviteCode,
                                                             QString codeVerifier) {
    const Hold hold = this->hold();
    APIRequest request = APIRequest::withMethod(
        "POST", Endpoints::url(QStringLiteral("auth/sso/complete")),
        Wire::encode(SsoCompleteRequest{std::move(requestId), std::move(inviteCode),
                                        std::move(codeVerifier)}));
    // Fetched as raw bytes because a successful answer has two possible shapes: a sign-in grant,
    // or a notice that a verification email was sent. The strict decoder fails on the wrong shape,
    // which here only means trying the next.
    QCoro::Task<QByteArray> sent = sendRaw(std::move(request));
    const QByteArray bytes = co_await std::move(sent);
    if (!hold.alive())
        throw cancelled();
    std::optional<LoginResponse> grant;
    try {
        grant = Wire::decodeStrict<LoginResponse>(bytes);
    } catch (const DecodeError&) {
    }
    if (grant) {
        adopt(*grant);
        co_return SsoCompletion{SsoCompletion::Kind::signedIn, std::nullopt};
    }
    std::optional<SsoCompletePending> pending;
    try {
        pending = Wire::decodeStrict<SsoCompletePending>(bytes);
    } catch (const DecodeError&) {
    }
    // The status text must match as well; a body that fits the notice but carries another status
    // ends as a decode failure.
    if (pending && pending->status == QStringLiteral("email_verification_sent"))
        co_return SsoCompletion{SsoCompletion::Kind::verificationSent, pending->email};
    throw APIError::decodeFailed(QStringLiteral("unrecognised /auth/sso/complete body"));
}

QCoro::Task<> APIClient::logOut() {
    const Hold hold = this->hold();
    if (m_session) {
        // The body is built while the session is still held, since `forceSignOut` discards the
        // refresh token.
        const LogoutRequest body{m_session->refreshToken, deviceFingerprint()};
        APIRequest request = APIRequest::withMethod(
            "POST", Endpoints::url(QStringLiteral("auth/logout")), Wire::encode(body));
        try {
            // Straight to the network: no bearer, no refresh, no state report.
            QCoro::Task<QByteArray> sent = m_transport->send(std::move(request), {});
            co_await std::move(sent);
        } catch (...) {
        }
        if (!hold.alive())
            co_return;
    }
    // Reached whether or not the server answered, so signing out works offline; with no session
    // held it still clears the store and reports.
    forceSignOut(SignOutCause::asked);
}

QCoro::Task<> APIClient::revokeOtherSessions() {
    if (!m_session)
        co_return;
    const Hold hold = this->hold();
    const std::optional<QString> fingerprint = deviceFingerprint();
    // The body names the refresh token of the session each attempt is sent with, so the
    // retry after a refresh keeps the refreshed session, not the replaced one.
    auto keptToken = std::make_shared<QString>();
    // Called once per attempt, so `keptToken` ends up with the refresh token of the last attempt,
    // the one whose answer is read below.
    BodyForSession bodyFor = [fingerprint, keptToken](const StoredSession& session) {
        *keptToken = session.refreshToken;
        return Wire::encode(RevokeOtherSessionsRequest{session.refreshToken, fingerprint});
    };
    APIRequest request =
        APIRequest::withMethod("POST", Endpoints::url(QStringLiteral("me/sessions/revoke-others")));
    QCoro::Task<QByteArray> sent = sendAuthenticatedRawWith(std::move(request), bodyFor);
    const QByteArray bytes = co_await std::move(sent);
    if (!hold.alive())
        throw cancelled();
    const RevokeOtherSessionsResponse answer =
        Wire::decodeStrict<RevokeOtherSessionsResponse>(bytes);
    // The new access token belongs to the kept session: apply it to the session held now,
    // and only if that is still the one the server kept.
    if (!answer.accessToken || !m_session || m_session->refreshToken != *keptToken)
        co_return;
    // Only the access token and its expiry change; the refresh token stays the one the server was
    // told to keep.
    m_session->accessToken = *answer.accessToken;
    // The expiry is set an hour from now: applied at 10:00:00, it is 11:00:00, and
    // `refreshIfNeeded` acts after 10:59:00.
    m_session->accessExpiresAt = m_clock.now().addSecs(3600);
    keep(*m_session);
}

}  // namespace varnu
