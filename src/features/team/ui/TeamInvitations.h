#pragma once

#include <QPointer>
#include <QWidget>

#include "features/settings/ui/SettingsPane.h"
#include "features/team/ui/TeamPendingList.h"
#include "wire/WireTeam.h"

class QVBoxLayout;

namespace varnu {

class Clock;
class SettingsAside;
class SettingsInkButton;
class SettingsNotice;
class TeamModel;
class TeamRoleBox;
class VarnuField;

// "Invite a teammate": the address and the role of the next invitation, Send invite, the
// role's description, the failure sentence and the receipt of the invitation just made. What
// is typed and the role chosen are this view's; the rest is the model's.
class TeamInviteGroup : public SettingsGroup {
    Q_OBJECT
public:
    TeamInviteGroup(TeamModel& team, Clock& clock, QWidget* parent = nullptr);

    static QString roleAside(AccountRole role);
    // "Admin", "Member".
    static QString roleTitle(AccountRole role);
    static QString receiptLine(const CreatedInvitation& invitation);

    bool canSendInvite() const;
    AccountRole inviteRole() const { return m_role; }
    void setInviteRole(AccountRole role);
    VarnuField* emailField() const { return m_field; }

private:
    void refresh();
    void rebuildReceipt();
    void send();
    void copy(const QString& text);

    TeamModel& m_team;
    Clock& m_clock;
    QString m_email;
    AccountRole m_role = AccountRole::member;
    bool m_copied = false;
    VarnuField* m_field;
    TeamRoleBox* m_roleBox;
    SettingsInkButton* m_send;
    SettingsAside* m_aside;
    SettingsNotice* m_error;
    QVBoxLayout* m_receiptArea;
    QPointer<QWidget> m_receipt;
    QString m_receiptShown;
};

// "Pending invitations": the open invitations with their role and expiry, each with Revoke
// for a viewer who may invite.
class TeamPendingGroup : public SettingsGroup {
    Q_OBJECT
public:
    explicit TeamPendingGroup(TeamModel& team, QWidget* parent = nullptr);
    TeamPendingList* list() const { return m_list; }

private:
    void refresh();

    TeamModel& m_team;
    SettingsNotice* m_error;
    QVBoxLayout* m_listArea;
    QPointer<TeamPendingList> m_list;
};

}  // namespace varnu
