/*
 * Runs the reset in two independent calls, one that asks for a link and one that sends the new
 * password with the token found in it. The public actions check the input and the busy flag, then
 * detach a coroutine that reports back through endCall(). The screen can be destroyed while a call
 * is out, so each coroutine holds a QPointer to it and tests that before touching members.
 */
#include "features/auth/PasswordResetModel.h"

#include <QPointer>

#include "features/auth/AuthChecks.h"
#include "features/auth/AuthCopy.h"
#include "features/auth/AuthService.h"
#include "platform/CallFailure.h"
#include "platform/Cancellation.h"

namespace varnu {

// A given token opens the confirm stage with the link field filled. What counts is that the
// optional has a value, so even an empty token starts there.
PasswordResetModel::PasswordResetModel(AuthService& service, std::optional<QString> token,
                                       OnSignIn onSignIn, QObject* parent)
    : AuthFormModel(service, parent),
      m_onSignIn(std::move(onSignIn)),
      m_stage(token ? Stage::confirm : Stage::request),
      m_link(token.value_or(QString())),
      m_tokenFromLink(token.has_value()) {}

QString PasswordResetModel::resolvedToken() const {
    return AuthChecks::resolvedResetToken(m_link);
}

void PasswordResetModel::setEmail(const QString& email) {
    assign(m_email, email);
}
void PasswordResetModel::setLink(const QString& link) {
    assign(m_link, link);
}
void PasswordResetModel::setPassword(const QString& password) {
    assign(m_password, password);
}
void PasswordResetModel::setConfirm(const QString& confirm) {
    assign(m_confirm, confirm);
}

void PasswordResetModel::requestLink() {
    if (m_busy)
        return;
    const QString email = AuthChecks::trimmed(m_email);
    if (email.isEmpty()) {
        assign(m_error, std::optional(QStringLiteral("Enter your email address.")));
        return;
    }
    beginCall();
    detach(runRequest(email), "password reset request");
}

QCoro::Task<> PasswordResetModel::runRequest(QString email) {
    QPointer<PasswordResetModel> self(this);
    auto call = failureOf(m_service.requestPasswordReset(email));
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    if (!self)
        co_return;
    // The stage and the typed address stay as they are, so the person can try again.
    if (failure) {
        self->endCall(AuthCopy::resetRequest(authFailureFrom(failure)));
        co_return;
    }
    // Applied to whatever stage shows now: the link is on its way either way.
    self->assign(self->m_sentTo, email);
    self->assign(self->m_stage, Stage::sent);
    self->endCall();
}

void PasswordResetModel::savePassword() {
    if (m_busy)
        return;
    // Cleared before the check, so a complaint about the previous input does not outlast its
    // correction.
    assign(m_error, std::optional<QString>());
    const QString token = resolvedToken();
    // The check gets the resolved token and not the raw field text, so what is checked is what is
    // sent.
    if (auto problem = AuthChecks::resetConfirmProblem(token, m_password, m_confirm)) {
        assign(m_error, problem);
        return;
    }
    assign(m_busy, true);
    // The callback is copied into the coroutine, which may have to call it after this object is
    // gone.
    detach(runConfirm(token, m_password, m_onSignIn), "password reset confirm");
}

QCoro::Task<> PasswordResetModel::runConfirm(QString token, QString newPassword,
                                             OnSignIn onSignIn) {
    QPointer<PasswordResetModel> self(this);
    auto call = failureOf(m_service.confirmPasswordReset(token, newPassword));
    const std::exception_ptr failure = (co_await std::move(call)).thrown;
    newPassword.clear();
    if (!failure) {
        // The password changed whether or not the screen is still there: the window hears
        // of it either way (the callback carries its own guard).
        if (onSignIn)
            onSignIn(AuthCopy::resetDoneNote());
        // Tested only after the callback, which may itself have removed this screen.
        if (self)
            self->endCall();
        co_return;
    }
    // A failure concerns only this screen, so it is dropped when the screen has gone.
    if (self)
        self->endCall(AuthCopy::resetConfirm(authFailureFrom(failure)));
}

void PasswordResetModel::openConfirm() {
    assign(m_error, std::optional<QString>());
    assign(m_stage, Stage::confirm);
}

void PasswordResetModel::requestNewLink() {
    assign(m_error, std::optional<QString>());
    assign(m_link, QString());
    assign(m_tokenFromLink, false);
    assign(m_stage, Stage::request);
}

void PasswordResetModel::leave() {
    if (m_onSignIn)
        m_onSignIn(std::nullopt);
}

}  // namespace varnu
