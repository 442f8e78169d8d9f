/*
 * Collects the names, optional details and two agreements, saves them and checks by a reload
 * whether the profile now counts as complete. seed fills the fields from the service's user, the
 * setters change them, and submit passes a snapshot from request to the coroutine runSave. The
 * result is an error sentence, the still-gated flag, or neither when the reloaded profile is
 * complete.
 */
#include "features/auth/WelcomeProfileModel.h"

#include <QPointer>

#include "features/auth/AuthChecks.h"
#include "features/auth/AuthService.h"
#include "platform/CallFailure.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
// Lets a blank optional field go out as absent instead of as an empty string.
std::optional<QString> trimmedOrNil(const QString& text) {
    const QString t = AuthChecks::trimmed(text);
    return t.isEmpty() ? std::nullopt : std::optional(t);
}
}  // namespace

WelcomeProfileModel::WelcomeProfileModel(AuthService& service, QObject* parent)
    : AuthFormModel(service, parent) {}

QString WelcomeProfileModel::text(Field field) const {
    // The enum value is the array index, so a new Field needs a larger m_fields as well.
    return m_fields[int(field)];
}

bool WelcomeProfileModel::canSubmit() const {
    return !m_busy && !AuthChecks::trimmed(text(Field::first)).isEmpty() &&
           !AuthChecks::trimmed(text(Field::last)).isEmpty() && m_terms && m_privacy;
}

std::optional<QString> WelcomeProfileModel::blocker() const {
    // Past this point something is missing, as the form is neither busy nor ready.
    if (m_busy || canSubmit())
        return std::nullopt;
    if (AuthChecks::trimmed(text(Field::first)).isEmpty() ||
        AuthChecks::trimmed(text(Field::last)).isEmpty())
        return QStringLiteral(
            "First and last name are both required — the server refuses the "
            "save without them.");
    // The names are present here, so at least one agreement is unticked. With both kinds missing,
    // the names are asked for first.
    return QStringLiteral(
        "Both agreements are required. They are the legal basis for Varnu "
        "holding your data, not a preference.");
}

QString WelcomeProfileModel::email() const {
    const auto me = m_service.me();
    return me ? me->user.email : QStringLiteral("this account");
}

void WelcomeProfileModel::seed() {
    const auto me = m_service.me();
    // m_seededFor starts absent and matches no id, so the first call with a user fills the form.
    // Without a user nothing is recorded, and a later call can still do it.
    if (!me || m_seededFor == me->user.id)
        return;
    m_seededFor = me->user.id;
    const MeUser& u = me->user;
    // The fields are written directly so that one changed signal at the end covers them all.
    m_fields[int(Field::first)] = u.firstName.value_or(QString());
    m_fields[int(Field::last)] = u.lastName.value_or(QString());
    m_fields[int(Field::company)] = u.companyName.value_or(QString());
    m_fields[int(Field::role)] = u.jobRole.value_or(QString());
    m_terms = false;
    m_privacy = false;
    m_error.reset();
    m_stillGated = false;
    Q_EMIT changed();
}

void WelcomeProfileModel::setText(Field field, const QString& value) {
    assign(m_fields[int(field)], value);
}

// Ignored during a save, so the box keeps the state it had when the save began.
void WelcomeProfileModel::setAcceptedTerms(bool on) {
    if (!m_busy)
        assign(m_terms, on);
}

void WelcomeProfileModel::setAcceptedPrivacy(bool on) {
    if (!m_busy)
        assign(m_privacy, on);
}

CompleteProfileRequest WelcomeProfileModel::request() const {
    CompleteProfileRequest r;
    r.firstName = AuthChecks::trimmed(text(Field::first));
    r.lastName = AuthChecks::trimmed(text(Field::last));
    r.companyName = trimmedOrNil(text(Field::company));
    r.jobRole = trimmedOrNil(text(Field::role));
    return r;
}

void WelcomeProfileModel::submit() {
    if (!canSubmit())
        return;
    beginCall();
    assign(m_stillGated, false);
    // The request is built before the coroutine starts. setText has no busy check, so text typed
    // during the save stays in the form but isn't part of what was sent.
    detach(runSave(request()), "save profile");
}

QCoro::Task<> WelcomeProfileModel::runSave(CompleteProfileRequest request) {
    // The model may be destroyed during either wait; the service reference lets the reload go on
    // without it.
    QPointer<WelcomeProfileModel> self(this);
    AuthService& service = m_service;
    auto call = failureOf(service.completeProfile(request));
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    if (!failure) {
        auto reload = service.reload();
        co_await std::move(reload);
    }
    if (!self)
        co_return;
    if (failure) {
        self->endCall(AuthCopy::firstRunSave(
            authFailureFrom(failure),
            QStringLiteral("Varnu refused those values. First and last name are "
                           "required and can be at most 80 characters each; "
                           "company can be at most 120.")));
    } else if (const auto loadError = service.loadError(); loadError && !loadError->isEmpty()) {
        // The save succeeded but the reload did not, so nothing is known about the gate, and
        // m_stillGated keeps the false that submit gave it.
        self->endCall(QStringLiteral("Saved. Varnu isn't answering right now, so this screen is "
                                     "still waiting for confirmation — retrying "
                                     "automatically. (") +
                      *loadError + QStringLiteral(")"));
    } else {
        const auto me = service.me();
        // Saved and reloaded, yet the user is absent or the profile still incomplete: the flag
        // tells this apart from a failed save.
        self->m_stillGated = !me || !me->user.isProfileComplete();
        self->endCall();
    }
}

void WelcomeProfileModel::signOut() {
    detach(m_service.logOut(), "sign out");
}

}  // namespace varnu
