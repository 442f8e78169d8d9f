/*
 * Runs password sign-in, the resending of the verification link and browser sign-on behind one
 * busy flag, so that they do not overlap. Both ways of signing in end alike: credentials or a code
 * go to the service, then reload() loads the user, which may destroy this screen. The coroutines
 * therefore copy what they need beyond the screen's life into locals before the first co_await,
 * and test a QPointer before touching members.
 */
#include "features/auth/SignInModel.h"

#include <QPointer>
#include <QSettings>

#include "features/auth/AuthChecks.h"
#include "features/auth/AuthCopy.h"
#include "features/auth/AuthService.h"
#include "features/auth/SsoCopy.h"
#include "platform/CallFailure.h"
#include "platform/Cancellation.h"
#include "platform/UserDefaults.h"

namespace varnu {

SignInModel::SignInModel(AuthService& service, QObject* parent) : AuthFormModel(service, parent) {}

void SignInModel::rememberIn(QSettings& settings) {
    m_remembered = &settings;
    // Text already in the field wins over the remembered address.
    if (m_email.isEmpty())
        assign(m_email, UserDefaults::signInEmail.read(settings));
}

bool SignInModel::canSubmit() const {
    return !m_busy && !AuthChecks::trimmed(m_email).isEmpty() && !m_password.isEmpty();
}

// Compares trimmed addresses, so added spaces make no difference. Editing the address hides the
// note, and typing the old one again brings it back.
bool SignInModel::showsResent() const {
    const QString target = AuthChecks::trimmed(m_email);
    return m_resentTo && !target.isEmpty() && *m_resentTo == target;
}

void SignInModel::setEmail(const QString& email) {
    assign(m_email, email);
}
void SignInModel::setPassword(const QString& password) {
    assign(m_password, password);
}

void SignInModel::arrive(const std::optional<QString>& message) {
    if (message && !message->isEmpty())
        assign(m_error, message);
}

void SignInModel::submit() {
    if (!canSubmit())
        return;
    beginCall();
    // The previous attempt may have been for another address, so its finding must not carry over.
    assign(m_unverified, false);
    detach(runSignIn(AuthChecks::trimmed(m_email), m_password), "sign-in");
}

QCoro::Task<> SignInModel::runSignIn(QString email, QString password) {
    QPointer<SignInModel> self(this);
    // Taken while this object surely exists: m_service cannot be read through it once the screen
    // has gone, yet reload() is still to be called.
    AuthService& service = m_service;
    // The store of user defaults outlives every screen; this one may go during the reload.
    QSettings* remembered = m_remembered;
    auto call = failureOf(service.logIn(email, password));
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    password.clear();
    if (!failure) {
        // Reached only after a successful login, so a mistyped address that was refused is not
        // remembered. It is the trimmed address from submit().
        if (remembered)
            UserDefaults::signInEmail.write(*remembered, email);
        // The reload moves the app to its signed-in routes; this screen usually goes with it.
        auto reload = service.reload();
        co_await std::move(reload);
        if (self) {
            self->assign(self->m_password, QString());
            self->endCall();
        }
        co_return;
    }
    if (!self)
        co_return;
    const auto copy = AuthCopy::signIn(authFailureFrom(failure));
    // Set apart from the error text, so the screen can tell this refusal from others. submit()
    // clears it again.
    if (copy.unverified)
        self->assign(self->m_unverified, true);
    self->endCall(copy.error);
}

void SignInModel::resend() {
    const QString target = AuthChecks::trimmed(m_email);
    if (target.isEmpty() || m_busy)
        return;
    assign(m_busy, true);
    detach(runResend(target), "resend verification");
}

QCoro::Task<> SignInModel::runResend(QString email) {
    QPointer<SignInModel> self(this);
    auto call = failureOf(m_service.resendVerification(email));
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    if (!self)
        co_return;
    if (failure) {
        self->endCall(AuthCopy::resendVerification(authFailureFrom(failure)));
        co_return;
    }
    self->assign(self->m_resentTo, std::optional(email));
    self->endCall();
}

bool SignInModel::beginExternal() {
    // On false nothing was changed, and the caller must not call endExternal(), which would end
    // the call that is running.
    if (m_busy)
        return false;
    beginCall();
    return true;
}

void SignInModel::endExternal(const std::optional<QString>& failure) {
    endCall(failure);
}

void SignInModel::signInWith(const SsoProvider& provider) {
    if (!beginExternal())
        return;
    assign(m_waitingFor, std::optional(provider));
    detach(runSso(provider), "single sign-on");
}

void SignInModel::cancelSso() {
    // Only a browser trip can be given up. runSso() clears m_waitingFor as soon as the trip
    // returns, so during the exchange and the reload this does nothing.
    if (m_waitingFor)
        m_service.cancelSso();
}

QCoro::Task<> SignInModel::runSso(SsoProvider provider) {
    QPointer<SignInModel> self(this);
    AuthService& service = m_service;
    auto trip = service.ssoAuthorize(provider.id);
    const SsoAttempt attempt = co_await std::move(trip);
    if (self)
        self->assign(self->m_waitingFor, std::optional<SsoProvider>());
    // Past this point the sign-in goes on even without the screen: the exchange and the reload use
    // the local service, and only the outcome shown needs self.
    std::optional<QString> failure;
    switch (attempt.kind) {
        case SsoAttempt::Kind::code: {
            auto exchange = failureOf(service.exchangeSso(attempt.code, attempt.verifier));
            const std::exception_ptr error = (co_await std::move(exchange)).thrown;
            if (error) {
                failure = SsoCopy::exchangeFailure(authFailureFrom(error), provider.label);
                break;
            }
            auto reload = service.reload();
            co_await std::move(reload);
            break;
        }
        case SsoAttempt::Kind::stop:
            failure = SsoCopy::sentence(attempt.stop, provider.label);
            break;
        case SsoAttempt::Kind::needsInvite:
            if (self) {
                // The busy state ends before the signal, since a receiver may replace this screen.
                // Returning afterwards keeps the common ending below from running a second time.
                self->endExternal(std::nullopt);
                Q_EMIT self->needsInvite(attempt.handoff, provider);
            }
            co_return;
        // Giving up is no error: failure stays empty, and the screen just becomes usable again.
        case SsoAttempt::Kind::cancelled:
            break;
    }
    if (self)
        self->endExternal(failure);
}

}  // namespace varnu
