#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <exception>
#include <optional>

#include "features/settings/SettingsDeadline.h"
#include "features/team/TeamCalls.h"
#include "wire/WireBetaInvites.h"

namespace varnu {

class AppModel;
class Clock;

// The signed-in person's personal invite codes, the quota the service grants and its
// counters; minting a code (optionally for an address, optionally with a private note) and
// revoking a pending one. Every call races SettingsDeadline::kCall; no operation throws.
class InvitesModel : public QObject {
    Q_OBJECT
public:
    // A private note keeps at most this many user-perceived characters.
    static constexpr int kNoteLimit = 120;

    // What a successful mint came to.
    struct MintOutcome {
        enum class Kind { sent, link, notSent };
        Kind kind = Kind::link;
        QString email;  // as typed, trimmed; empty for a link
        BetaInvite invite;
        bool operator==(const MintOutcome&) const = default;
    };
    struct Counts {
        qint64 issued = 0;
        qint64 redeemed = 0;
        qint64 pending = 0;
        bool operator==(const Counts&) const = default;
    };

    InvitesModel(InvitesCalls calls, AppModel& app, Clock& clock, QObject* parent = nullptr);

    static QString describeMint(std::exception_ptr error);
    static QString describeRevoke(std::exception_ptr error);
    // The first `limit` user-perceived characters of `text` (a composed emoji, a letter with
    // its accents: one each).
    static QString firstGraphemes(const QString& text, int limit);
    static qsizetype graphemeCount(const QString& text);

    const SettingsLoad<MyBetaInvitesResponse>& invites() const { return m_invites; }
    bool refreshing() const { return m_refreshing; }
    const std::optional<QString>& refreshError() const { return m_refreshError; }
    const QString& draftEmail() const { return m_draftEmail; }
    const QString& draftNote() const { return m_draftNote; }
    void setDraftEmail(const QString& text);
    void setDraftNote(const QString& text);
    bool minting() const { return m_minting; }
    const std::optional<QString>& mintError() const { return m_mintError; }
    const std::optional<MintOutcome>& lastMint() const { return m_lastMint; }
    const QSet<QString>& revoking() const { return m_revoking; }
    const std::optional<QString>& revokeError() const { return m_revokeError; }

    std::optional<Counts> counts() const;
    bool hasPendingInvite() const;
    std::optional<QString> trimmedEmail() const;
    std::optional<QString> trimmedNote() const;

    QCoro::Task<> load(bool force);
    QCoro::Task<> mint();
    QCoro::Task<> revoke(QString inviteId);

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> runLoad(QPointer<InvitesModel> self, bool force);
    static QCoro::Task<> runMint(QPointer<InvitesModel> self);
    static QCoro::Task<> runRevoke(QPointer<InvitesModel> self, QString inviteId);

    InvitesCalls m_calls;
    AppModel& m_app;
    Clock& m_clock;
    SettingsLoad<MyBetaInvitesResponse> m_invites = SettingsLoad<MyBetaInvitesResponse>::idle();
    bool m_refreshing = false;
    std::optional<QString> m_refreshError;
    std::optional<QString> m_whoseList;
    QString m_draftEmail;
    QString m_draftNote;
    bool m_minting = false;
    std::optional<QString> m_mintError;
    std::optional<MintOutcome> m_lastMint;
    QSet<QString> m_revoking;
    std::optional<QString> m_revokeError;
};

// How an invite code's status reads. Absent and empty read as pending; the three words are
// matched exactly; any other text is kept as sent.
struct InviteState {
    enum class Kind { unknown, pending, redeemed, revoked };
    Kind kind = Kind::pending;
    QString text;  // unknown only: the status as sent

    static InviteState of(const std::optional<QString>& status);
    // The row offers Copy link and Revoke: the status, absent read as "pending", is exactly
    // "pending" (an empty one is not).
    static bool offersActions(const std::optional<QString>& status);
    // The chip's word.
    QString label() const;
    // The second line of a code's row: who redeemed it, whom it was sent to, or an open
    // link; then " · " and the note when there is one.
    static QString hint(const BetaInvite& invite);
    bool operator==(const InviteState&) const = default;
};

}  // namespace varnu
