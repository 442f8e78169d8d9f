#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>

#include "features/settings/SettingsDeadline.h"
#include "features/team/TeamCalls.h"
#include "platform/Cancellation.h"
#include "state/CurrentAccountWatch.h"
#include "wire/WireTeam.h"

namespace varnu {

class AppModel;
class Clock;

// What a member row may offer, in the order a menu lists them.
enum class TeamRowAction { makeOwner, makeAdmin, makeMember, remove };

namespace TeamRowActions {
QList<TeamRowAction> all();
QString raw(TeamRowAction action);
// Exactly the four names; anything else gives none.
std::optional<TeamRowAction> fromRaw(QStringView raw);
// The menu item of the action.
QString label(TeamRowAction action);
// The action that sets `role`.
TeamRowAction settingRole(AccountRole role);
}  // namespace TeamRowActions

// The roster of the current organisation (members and open e-mail invitations), the
// viewer's role there, and the busy state and failure sentence of each team action. Every
// call races SettingsDeadline::kCall; no operation throws, each reports through the fields.
//
// The roster belongs to the organisation it was read for. When the current organisation
// changes, what is shown or still in flight for the old one is dropped (the roster, the
// receipt, every failure sentence and busy row, the outcome of a write still out), and the
// writes that act on roster entries refuse to run until the new organisation's roster is
// shown.
class TeamModel : public QObject {
    Q_OBJECT
public:
    // What became of a new invitation's e-mail.
    enum class Delivery { sent, dryRun, notSent, unknown };

    TeamModel(TeamCalls calls, AppModel& app, Clock& clock, QObject* parent = nullptr);

    static Delivery deliveryOf(const CreatedInvitation& invitation);
    static QString deliverySentence(Delivery delivery, const QString& email);
    static QString describeInvite(std::exception_ptr error);
    // Which actions a viewer of `viewer`'s role may apply to `member`.
    static QList<TeamRowAction> actionsFor(std::optional<AccountRole> viewer,
                                           const AccountMember& member);

    // The current organisation's id; none without a signed-in user or an organisation.
    std::optional<QString> accountId() const;
    const SettingsLoad<AccountMembersResponse>& roster() const { return m_roster; }
    std::optional<AccountMember> myMembership() const;
    std::optional<AccountRole> viewerRole() const;
    bool canInvite() const;
    QList<TeamRowAction> actions(const AccountMember& member) const;

    const std::optional<CreatedInvitation>& lastInvitation() const { return m_lastInvitation; }
    // Dismissing the receipt.
    void setLastInvitation(std::optional<CreatedInvitation> invitation);
    const std::optional<QString>& inviteError() const { return m_inviteError; }
    bool isInviting() const { return m_inviting; }
    const std::optional<QString>& busyMemberId() const { return m_busyMember; }
    const std::optional<QString>& memberError() const { return m_memberError; }
    const std::optional<QString>& busyInvitationId() const { return m_busyInvitation; }
    const std::optional<QString>& invitationError() const { return m_invitationError; }

    QCoro::Task<> load(bool force);
    QCoro::Task<> invite(QString email, AccountRole role);
    QCoro::Task<> setRole(AccountMember member, AccountRole role);
    QCoro::Task<> remove(AccountMember member);
    QCoro::Task<> revoke(PendingInvitation invitation);

Q_SIGNALS:
    // After any change of a field.
    void changed();
    // The current organisation is another one than the roster was read for.
    void accountChanged();

private:
    static QCoro::Task<> runLoad(QPointer<TeamModel> self, bool force);
    static QCoro::Task<> runMemberWrite(QPointer<TeamModel> self, AccountMember member,
                                        std::optional<AccountRole> role);
    static QCoro::Task<> runInvite(QPointer<TeamModel> self, QString email, AccountRole role);
    static QCoro::Task<> runRevoke(QPointer<TeamModel> self, PendingInvitation invitation);
    // A change of a row has ended, with `failure` or none: a success loads the roster again
    // first; then the change's `error` says how it ended and its `busy` row goes.
    static QCoro::Task<> endRowChange(QPointer<TeamModel> self, Generation::Ticket era,
                                      std::optional<QString> failure,
                                      std::optional<QString> TeamModel::*error,
                                      std::optional<QString> TeamModel::*busy);
    void forgetAccount();
    // The roster on screen is the current organisation's.
    bool showsCurrentRoster() const;
    const AccountMember* rosterMember(const QString& userId) const;

    TeamCalls m_calls;
    AppModel& m_app;
    Clock& m_clock;
    SettingsLoad<AccountMembersResponse> m_roster = SettingsLoad<AccountMembersResponse>::idle();
    std::optional<QString> m_loadedAccountId;
    // The organisation the roster state (loading, loaded or failed) was asked for.
    std::optional<QString> m_rosterFor;
    Generation m_loads;
    std::optional<CreatedInvitation> m_lastInvitation;
    std::optional<QString> m_inviteError;
    bool m_inviting = false;
    std::optional<QString> m_busyMember;
    std::optional<QString> m_memberError;
    std::optional<QString> m_busyInvitation;
    std::optional<QString> m_invitationError;
    // Moved on when the organisation changes: a write of the old one reports nothing.
    Generation m_writes;
    CurrentAccountWatch m_account;
};

}  // namespace varnu
