#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <optional>

#include "features/auth/AuthChecks.h"
#include "features/auth/AuthFormModel.h"
#include "platform/Cancellation.h"

namespace varnu {

class Clock;

// The state and actions of the invite-only sign-up screen: the live invite-code check,
// the local checks and the sign-up call. Nothing of it is persisted.
class SignUpModel : public AuthFormModel {
    Q_OBJECT
public:
    // The outcome of the live invite check.
    struct InviteState {
        enum class Kind { invalid, unknown, idle, checking, valid };
        Kind kind = Kind::idle;
        QString text;  // the sentence of `invalid` and `unknown`
        bool operator==(const InviteState&) const = default;

        static InviteState idle() { return {Kind::idle, {}}; }
        static InviteState checking() { return {Kind::checking, {}}; }
        static InviteState valid() { return {Kind::valid, {}}; }
        static InviteState invalid(QString t) { return {Kind::invalid, std::move(t)}; }
        static InviteState unknown(QString t) { return {Kind::unknown, std::move(t)}; }
    };

    static constexpr std::chrono::milliseconds kInviteCheckPause{350};

    SignUpModel(AuthService& service, Clock& clock, QObject* parent = nullptr);
    ~SignUpModel() override;

    // The form came on screen: checks the code typed so far.
    void start();

    QString inviteCode() const { return m_inviteCode; }
    QString email() const { return m_email; }
    QString displayName() const { return m_displayName; }
    QString password() const { return m_password; }
    QString confirm() const { return m_confirm; }
    bool accepted() const { return m_accepted; }
    InviteState invite() const { return m_invite; }
    std::optional<QString> lockedEmail() const { return m_lockedEmail; }
    // The input a local check's sentence is about (shown under it); none for the control
    // plane's refusals, which show above the button.
    std::optional<AuthChecks::SignUpInput> errorInput() const { return m_errorInput; }
    bool done() const { return m_done; }
    // The address the verification link went to (the locked one, else the typed one, trimmed).
    QString sentAddress() const;

    // Every change of the code text starts a new check and cancels the one before.
    void setInviteCode(const QString& code);
    void setEmail(const QString& email);
    void setDisplayName(const QString& name);
    void setPassword(const QString& password);
    void setConfirm(const QString& confirm);
    void setAccepted(bool accepted);

    void submit();

private:
    QCoro::Task<> runCheck(Generation::Ticket ticket, QString code);
    QCoro::Task<> runSignUp(QString email, QString password, std::optional<QString> name,
                            std::optional<QString> code);
    void checkInvite();
    void setInvite(InviteState state);
    void setLockedEmail(std::optional<QString> email);
    Clock& m_clock;
    Generation m_checks;

    QString m_inviteCode;
    QString m_email;
    QString m_displayName;
    QString m_password;
    QString m_confirm;
    bool m_accepted = false;
    InviteState m_invite;
    std::optional<QString> m_lockedEmail;
    std::optional<AuthChecks::SignUpInput> m_errorInput;
    bool m_done = false;
};

}  // namespace varnu
