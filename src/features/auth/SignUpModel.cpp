/*
 * Drives the sign-up form: setters feed shared state, one coroutine checks the invite code and
 * another makes the sign-up call. Each check holds a ticket from m_checks, and once that is stale
 * the check ends without touching the form. A valid answer that names an address locks it, and the
 * locked address then wins over the typed one. submit reads that state, runs the local checks and
 * hands copies to the call, whose outcome ends up in m_error or m_done.
 */
#include "features/auth/SignUpModel.h"

#include <QPointer>

#include "features/auth/AuthChecks.h"
#include "features/auth/AuthCopy.h"
#include "features/auth/AuthService.h"
#include "platform/CallFailure.h"
#include "platform/Clock.h"

namespace varnu {

SignUpModel::SignUpModel(AuthService& service, Clock& clock, QObject* parent)
    : AuthFormModel(service, parent), m_clock(clock) {}

SignUpModel::~SignUpModel() {
    m_checks.cancel();
}

void SignUpModel::start() {
    checkInvite();
}

QString SignUpModel::sentAddress() const {
    return AuthChecks::trimmed(m_lockedEmail.value_or(m_email));
}

void SignUpModel::setInviteCode(const QString& code) {
    if (code == m_inviteCode)
        return;
    m_inviteCode = code;
    Q_EMIT changed();
    checkInvite();
}

void SignUpModel::setEmail(const QString& email) {
    // The field is read-only while the invite names the address.
    if (m_lockedEmail)
        return;
    assign(m_email, email);
}

void SignUpModel::setDisplayName(const QString& name) {
    assign(m_displayName, name);
}
void SignUpModel::setPassword(const QString& password) {
    assign(m_password, password);
}
void SignUpModel::setConfirm(const QString& confirm) {
    assign(m_confirm, confirm);
}
void SignUpModel::setAccepted(bool accepted) {
    if (m_busy)
        return;
    assign(m_accepted, accepted);
}

void SignUpModel::setInvite(InviteState state) {
    assign(m_invite, state);
}
void SignUpModel::setLockedEmail(std::optional<QString> email) {
    assign(m_lockedEmail, email);
}

void SignUpModel::checkInvite() {
    // Taken before the empty test, so clearing the field also outdates a check under way;
    // otherwise its late answer could overwrite the idle state.
    const Generation::Ticket ticket = m_checks.begin();
    const QString code = AuthChecks::trimmed(m_inviteCode);
    if (code.isEmpty()) {
        setInvite(InviteState::idle());
        setLockedEmail(std::nullopt);
        return;
    }
    setInvite(InviteState::checking());
    detach(runCheck(ticket, code), "invite check");
}

QCoro::Task<> SignUpModel::runCheck(Generation::Ticket ticket, QString code) {
    // The model can be destroyed while this coroutine is suspended, so self is tested after each
    // wait before a member is used.
    QPointer<SignUpModel> self(this);
    Clock& clock = m_clock;
    AuthService& service = m_service;
    // Debounces typing: with edits at 0 and 200 ms, the first check wakes at 350 with a stale
    // ticket and quits, and the second asks the service at 550.
    auto pause = clock.sleep(kInviteCheckPause);
    co_await std::move(pause);
    if (!self || !self->m_checks.isCurrent(ticket))
        co_return;
    // Settled without a service call, and worded with the same text as the reason "not_found".
    if (!AuthChecks::inviteCodeCharactersAllowed(code)) {
        self->setInvite(InviteState::invalid(AuthCopy::inviteReason(QStringLiteral("not_found"))));
        self->setLockedEmail(std::nullopt);
        co_return;
    }
    std::optional<InviteCheckAnswer> answer;
    auto call = failureOf(service.checkBetaInvite(code), &answer);
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    if (!self || !self->m_checks.isCurrent(ticket))
        co_return;
    if (failure) {
        // A failed check leaves a locked address as it was; sign-up stays possible.
        self->setInvite(
            InviteState::unknown(AuthCopy::inviteCheckFailure(authFailureFrom(failure))));
        co_return;
    }
    if (!answer->valid) {
        self->setInvite(InviteState::invalid(AuthCopy::inviteReason(answer->reason)));
        self->setLockedEmail(std::nullopt);
        co_return;
    }
    self->setInvite(InviteState::valid());
    if (answer->email && !answer->email->isEmpty()) {
        self->setLockedEmail(answer->email);
        // Bypasses setEmail, which ignores input once an address is locked. If a later code lifts
        // the lock, this address stays in the field and can be edited.
        self->assign(self->m_email, *answer->email);
    } else {
        self->setLockedEmail(std::nullopt);
    }
}

void SignUpModel::submit() {
    if (m_busy)
        return;
    m_errorInput.reset();
    assign(m_error, std::optional<QString>());
    const QString email = sentAddress();
    const QString code = AuthChecks::trimmed(m_inviteCode);
    const QString name = AuthChecks::trimmed(m_displayName);
    if (auto problem = AuthChecks::signUpCheck(email, m_password, m_confirm, m_accepted)) {
        // Stored before m_error, so whatever reacts to the new text already finds the input it
        // belongs to.
        m_errorInput = problem->input;
        assign(m_error, std::optional(problem->text));
        return;
    }
    assign(m_busy, true);
    // A blank name or code is passed as nullopt, not as an empty string. The state of the invite
    // check is not consulted here.
    detach(runSignUp(email, m_password, name.isEmpty() ? std::nullopt : std::optional(name),
                     code.isEmpty() ? std::nullopt : std::optional(code)),
           "sign-up");
}

QCoro::Task<> SignUpModel::runSignUp(QString email, QString password, std::optional<QString> name,
                                     std::optional<QString> code) {
    QPointer<SignUpModel> self(this);
    auto call = failureOf(m_service.signUp(email, password, name, code));
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    password.clear();
    if (!self)
        co_return;
    if (failure) {
        const auto copy = AuthCopy::signUp(authFailureFrom(failure));
        self->assign(self->m_error, std::optional(copy.error));
        // The refusal can concern the code itself, in which case the invite state turns invalid as
        // well as the error being shown.
        if (copy.inviteInvalid)
            self->setInvite(InviteState::invalid(*copy.inviteInvalid));
        self->endCall();
        co_return;
    }
    // The inbox page replaces the form: a check still running has nothing left to say.
    self->m_checks.cancel();
    self->assign(self->m_done, true);
    self->endCall();
}

}  // namespace varnu
