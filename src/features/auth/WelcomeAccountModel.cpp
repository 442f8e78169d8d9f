#include "features/auth/WelcomeAccountModel.h"

#include <QPointer>

#include "features/auth/AuthChecks.h"
#include "features/auth/AuthService.h"
#include "platform/Cancellation.h"

namespace varnu {

WelcomeAccountModel::WelcomeAccountModel(AuthService& service, QObject* parent)
    : QObject(parent), m_service(service) {}

bool WelcomeAccountModel::canSubmit() const {
    return !m_busy && !m_created && !AuthChecks::trimmed(m_name).isEmpty();
}

QString WelcomeAccountModel::greeting() const {
    return greetingFor(m_service.me());
}

QString WelcomeAccountModel::greetingFor(const std::optional<MeResponse>& me) {
    if (!me)
        return QStringLiteral("there");
    const MeUser& user = me->user;
    if (const QString d = user.displayName.value_or(QString()).trimmed(); !d.isEmpty())
        return d;
    if (const QString f = user.firstName.value_or(QString()).trimmed(); !f.isEmpty())
        return f;
    const qsizetype at = user.email.indexOf(QLatin1Char('@'));
    if (at > 0)
        return user.email.left(at);
    return QStringLiteral("there");
}

void WelcomeAccountModel::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void WelcomeAccountModel::submit() {
    if (!canSubmit())
        return;
    m_busy = true;
    m_error.reset();
    m_createdButStillGated = false;
    m_createdAwaitingReload = false;
    Q_EMIT changed();
    detach(runCreate(AuthChecks::trimmed(m_name)), "create organisation");
}

QCoro::Task<> WelcomeAccountModel::runCreate(QString name) {
    QPointer<WelcomeAccountModel> self(this);
    AuthService& service = m_service;
    std::exception_ptr failure;
    try {
        auto call = service.createAccount(name);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (self)
            self->m_created = true;
        auto reload = service.reload();
        co_await std::move(reload);
    }
    if (!self)
        co_return;
    if (failure) {
        if (auto text = AuthCopy::firstRunSave(
                authFailureFrom(failure),
                QStringLiteral("That name can't be used. It has to be 1 to 80 "
                               "characters, and it can't be only spaces.")))
            self->m_error = *text;
    } else {
        self->readReload(false);
    }
    self->m_busy = false;
    Q_EMIT self->changed();
}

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
    m_createdButStillGated = !me || !me->currentAccount;
}

void WelcomeAccountModel::retry() {
    if (m_busy || !m_createdAwaitingReload)
        return;
    m_busy = true;
    Q_EMIT changed();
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
    self->m_busy = false;
    Q_EMIT self->changed();
}

void WelcomeAccountModel::signOut() {
    detach(m_service.logOut(), "sign out");
}

}  // namespace varnu
