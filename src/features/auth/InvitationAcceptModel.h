#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <optional>

#include "features/auth/AuthCopy.h"
#include "wire/WireTeam.h"

namespace varnu {

class AuthService;

// The invitation screen: what the invitation is, whether the signed-in identity may accept
// it, the accept and the switch to the joined organisation, and one sentence for every way
// it can fail. Works with or without a session; a person who must sign in first is handed
// on with the invitation, so it is back after the sign-in.
class InvitationAcceptModel : public QObject {
    Q_OBJECT
public:
    enum class Stage { loaded, unreachable, joined, needsLink, loading, notFound };
    // Whether the joined organisation is the current one after the reload.
    enum class Joined { current, switchFailed, notAsked };
    struct Refusal {
        QString code;
        QString text;
        bool operator==(const Refusal&) const = default;
    };
    struct Identity {
        enum class Kind { signedIn, checking, noSession };
        Kind kind = Kind::checking;
        QString email;
    };

    InvitationAcceptModel(AuthService& service, std::optional<QString> token,
                          QObject* parent = nullptr);

    // The screen came on show: loads the given token, or asks for a link.
    void start();

    Stage stage() const { return m_stage; }
    const std::optional<InvitationPreview>& preview() const { return m_preview; }
    QString message() const { return m_message; }  // unreachable: the failure text
    QString joinedName() const { return m_joinedName; }
    Joined joined() const { return m_joined; }
    std::optional<QString> activeToken() const { return m_activeToken; }
    bool working() const { return m_working; }
    std::optional<Refusal> refusal() const { return m_refusal; }
    std::optional<QString> previousAccountName() const { return m_previousAccountName; }
    Identity identity() const;

    QString pasted() const { return m_pasted; }
    void setPasted(const QString& text);
    // The field holds text in which no invitation is found.
    bool pasteLooksWrong() const;
    bool canOpenPasted() const;
    void openPasted();

    void retry();
    void accept();
    void signOutAndHold();
    // "Sign in" for a person without a session: hands on with the invitation shown.
    void signIn() { Q_EMIT signInNeeded(m_activeToken); }
    // The signed-in state changed under the screen (a reload, a sign-out).
    void identityChanged() { Q_EMIT changed(); }

    static Refusal describe(const AuthFailure& failure,
                            const std::optional<InvitationPreview>& preview,
                            const std::optional<QString>& signedInAs);
    static QString roleSentence(const QString& role);
    static QString headline(const InvitationPreview& preview);
    static QString closedSentence(const InvitationPreview& preview);
    static QString joinedSentence(const QString& name, Joined joined);

Q_SIGNALS:
    void changed();
    // The person must sign in first; `token` is the invitation to come back to.
    void signInNeeded(const std::optional<QString>& token);

private:
    QCoro::Task<> load(QString token);
    QCoro::Task<> runAccept(QString token, InvitationPreview preview);
    QCoro::Task<> runSignOut();

    AuthService& m_service;
    std::optional<QString> m_token;
    bool m_started = false;
    Stage m_stage = Stage::loading;
    std::optional<InvitationPreview> m_preview;
    QString m_message;
    QString m_joinedName;
    Joined m_joined = Joined::notAsked;
    std::optional<QString> m_activeToken;
    QString m_pasted;
    bool m_working = false;
    std::optional<Refusal> m_refusal;
    std::optional<QString> m_previousAccountName;
};

}  // namespace varnu
