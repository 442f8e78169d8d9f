/*
 * Sends a typed invite code together with the request and verifier of a parked sign-on. submit
 * hands the trimmed code to the coroutine run, and beginCall and endCall bracket that call. A
 * finished sign-in reloads the service, an account that awaits verification sets the notice
 * address, and a failure becomes one sentence through failureText.
 */
#include "features/auth/SsoInviteModel.h"

#include <QPointer>

#include "features/auth/AuthChecks.h"
#include "features/auth/AuthService.h"
#include "features/auth/SsoCopy.h"
#include "platform/CallFailure.h"
#include "platform/Cancellation.h"

namespace varnu {

SsoInviteModel::SsoInviteModel(AuthService& service, SsoInviteHandoff handoff, SsoProvider provider,
                               QObject* parent)
    : AuthFormModel(service, parent),
      m_handoff(std::move(handoff)),
      m_provider(std::move(provider)) {
    // The reason the control plane gave shows before anything is typed.
    if (m_handoff.reason)
        m_error = SsoCopy::inviteFailure(m_handoff.reason, m_handoff.email);
}

// Tests the trimmed text, the same form submit sends, so a code of nothing but spaces can't start
// a call.
bool SsoInviteModel::canSubmit() const {
    return !m_busy && !AuthChecks::trimmed(m_code).isEmpty();
}

// An edit drops the old error, which spoke of the former code; setting the same text again keeps
// it.
void SsoInviteModel::setCode(const QString& code) {
    if (code == m_code)
        return;
    m_code = code;
    m_error.reset();
    Q_EMIT changed();
}

void SsoInviteModel::submit() {
    if (!canSubmit())
        return;
    beginCall();
    detach(run(AuthChecks::trimmed(m_code)), "finish single sign-on");
}

// The code comes by value, so typing during the call can't change what is sent.
QCoro::Task<> SsoInviteModel::run(QString code) {
    // The model may be destroyed while a call is awaited. The service reference and the handoff
    // are taken into locals first, so the steps up to the check of self need no member.
    QPointer<SsoInviteModel> self(this);
    AuthService& service = m_service;
    const SsoInviteHandoff handoff = m_handoff;
    std::optional<SsoCompleted> done;
    auto call = failureOf(service.completeSso(handoff.request, code, handoff.verifier), &done);
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    if (done && !done->verificationSent) {
        // Signed in: the reload moves the app on, even when this step is gone already.
        auto reload = service.reload();
        co_await std::move(reload);
    }
    if (!self)
        co_return;
    // The address in the answer wins, then the one from the handoff. With neither, the value is an
    // empty string but still present, so the notice counts as set.
    if (done && done->verificationSent)
        self->m_verificationSentTo = done->email.value_or(handoff.email.value_or(QString()));
    self->endCall(failure ? std::optional(failureText(authFailureFrom(failure), handoff,
                                                      self->m_provider.label))
                          : std::nullopt);
}

QString SsoInviteModel::failureText(const AuthFailure& f, const SsoInviteHandoff& handoff,
                                    const QString& label) {
    if (!f.apiError)
        return f.description;
    if (f.status == 0)
        return QStringLiteral("Can't reach Varnu. Check your connection.");
    // An address in the refusal is newer than the one parked with the handoff, so it goes first.
    const std::optional<QString> email = f.bodyEmail ? f.bodyEmail : handoff.email;
    const QString& code = f.code;
    if (code == u"invite_invalid")
        return SsoCopy::inviteFailure(f.bodyReason, email);
    if (code == u"invite_required")
        return QStringLiteral("Enter your invite code to continue.");
    if (code == u"rate_limited")
        return AuthCopy::tooManyAttempts(f.retryAfter);
    if (code == u"not_found" || code == u"expired")
        return QStringLiteral(
                   "This sign-in has expired — they’re only good for a few minutes. "
                   "Start again with ") +
               label + QStringLiteral(".");
    if (code == u"already_used")
        return QStringLiteral(
            "This sign-in was already completed, so your account exists. Go "
            "back to sign in.");
    // These codes share the wording of a sign-on that stopped earlier.
    if (code == u"email_not_verified" || code == u"account_locked" || code == u"no_email" ||
        code == u"needs_password_link")
        return SsoCopy::sentence(SsoStop{code, email, std::nullopt}, label);
    return QStringLiteral(
        "We couldn’t create your account just now. Try again, or start over "
        "from the sign-in page.");
}

}  // namespace varnu
