/*
 * Creates the first organisation and then confirms it with a reload of the service. submit runs
 * the create and the reload, readReload turns the service's state into flags and a sentence, and
 * retry repeats the reload alone. Once a create has succeeded, m_created stays set for the life of
 * the model, so the create can't be sent twice from here.
 */
#include "features/auth/WelcomeAccountModel.h"

#include <QPointer>

#include "features/auth/AuthChecks.h"
#include "features/auth/AuthService.h"
#include "platform/CallFailure.h"
#include "platform/Cancellation.h"

namespace varnu {

WelcomeAccountModel::WelcomeAccountModel(AuthService& service, QObject* parent)
    : AuthFormModel(service, parent) {}

bool WelcomeAccountModel::canSubmit() const {
    return !m_busy && !m_created && !AuthChecks::trimmed(m_name).isEmpty();
}

QString WelcomeAccountModel::greeting() const {
    return greetingFor(m_service.me());
}

// Each name is trimmed before the test, so one made of spaces falls through to the next choice.
QString WelcomeAccountModel::greetingFor(const std::optional<MeResponse>& me) {
    if (!me)
        return QStringLiteral("there");
    const MeUser& user = me->user;
    if (const QString d = user.displayName.value_or(QString()).trimmed(); !d.isEmpty())
        return d;
    if (const QString f = user.firstName.value_or(QString()).trimmed(); !f.isEmpty())
        return f;
    const qsizetype at = user.email.indexOf(QLatin1Char('@'));
    // "a@b" has the sign at 1 and gives "a"; "@b" gives 0 and a missing sign gives -1, and both
    // fall through to "there".
    if (at > 0)
        return user.email.left(at);
    return QStringLiteral("there");
}

void WelcomeAccountModel::setName(const QString& name) {
    assign(m_name, name);
}

void WelcomeAccountModel::submit() {
    if (!canSubmit())
        return;
    beginCall();
    assign(m_createdButStillGated, false);
    assign(m_createdAwaitingReload, false);
    detach(runCreate(AuthChecks::trimmed(m_name)), "create organisation");
}

QCoro::Task<> WelcomeAccountModel::runCreate(QString name) {
    // The model may go away during either wait. The reload needs just the service reference, so it
    // still runs after a successful create when the model is gone.
    QPointer<WelcomeAccountModel> self(this);
    AuthService& service = m_service;
    auto call = failureOf(service.createAccount(name));
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    if (!failure) {
        if (self)
            self->m_created = true;
        // m_created is set before this wait, so a reload that fails can't open the way to a second
        // create.
        auto reload = service.reload();
        co_await std::move(reload);
    }
    if (!self)
        co_return;
    if (failure) {
        self->endCall(
            AuthCopy::firstRunSave(authFailureFrom(failure),
                                   QStringLiteral("That name can't be used. It has to be 1 to 80 "
                                                  "characters, and it can't be only spaces.")));
        co_return;
    }
    self->readReload(false);
    self->endCall();
}

// Writes the members directly and emits no signal itself; both callers follow with endCall. An
// absent or empty load error counts as an answer.
void WelcomeAccountModel::readReload(bool retrying) {
    const std::optional<QString> loadError = m_service.loadError();
    if (loadError && !loadError->isEmpty()) {
        m_createdAwaitingReload = true;
        m_error = retrying ? QStringLiteral(
                                 "Still no answer from Varnu. Your organisation is "
                                 "created — don't create it again. (") +
                                 *loadError + QStringLiteral(")")
                           : QStringLiteral(
                                 "Created. Varnu isn't answering right now, so this "
                                 "screen is still waiting for confirmation. Don't "
                                 "create it again — press Try again instead. (") +
                                 *loadError + QStringLiteral(")");
        return;
    }
    m_error.reset();
    m_createdAwaitingReload = false;
    const std::optional<MeResponse> me = m_service.me();
    // The reload answered, but without a user or without a current account the new organisation
    // hasn't arrived.
    m_createdButStillGated = !me || !me->currentAccount;
}

void WelcomeAccountModel::retry() {
    // Works only while a created organisation waits for its confirmation, so it can't stand in for
    // submit.
    if (m_busy || !m_createdAwaitingReload)
        return;
    // The sentence about waiting isn't replaced here; readReload does that once the reload is
    // over.
    assign(m_busy, true);
    detach(runRetry(), "confirm organisation");
}

QCoro::Task<> WelcomeAccountModel::runRetry() {
    QPointer<WelcomeAccountModel> self(this);
    AuthService& service = m_service;
    auto reload = service.reload();
    co_await std::move(reload);
    if (!self)
        co_return;
    self->readReload(true);
    self->endCall();
}

void WelcomeAccountModel::signOut() {
    detach(m_service.logOut(), "sign out");
}

}  // namespace varnu
