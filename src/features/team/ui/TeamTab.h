#pragma once

#include <QPointer>
#include <QWidget>

#include "design/ui/SheetHost.h"
#include "features/settings/ui/SettingsPane.h"
#include "wire/WireTeam.h"

class QVBoxLayout;

namespace varnu {

class SettingsNotice;
class SettingsQuietButton;
class TeamInviteGroup;
class TeamMemberList;
class TeamModel;
class TeamPendingGroup;

// The team tab: the current organisation's members with their roles, the role changes and
// the confirmed removal the viewer may make, then (for owners and admins) the invitation
// form with its receipt, and the open invitations. Everything it shows is the model's.
class TeamTab : public SettingsPane {
    Q_OBJECT
public:
    TeamTab(SettingsPaneContext& context, TeamModel& team, QWidget* parent = nullptr);

    static QString removalMessage(const AccountMember& member);

    // The removal confirmation, while it is up.
    SheetHost* removeAlert() const { return m_alert; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    void refresh();
    void buildContent();
    void rebuildRoster();
    void openMenu(const AccountMember& member, const QPoint& anchor);
    void ask(const AccountMember& member);
    void loadIfSignedIn();

    TeamModel& m_team;
    QWidget* m_noOrganisation = nullptr;
    QWidget* m_content = nullptr;
    SettingsQuietButton* m_refresh = nullptr;
    SettingsNotice* m_memberError = nullptr;
    QVBoxLayout* m_rosterArea = nullptr;
    QPointer<QWidget> m_roster;
    QPointer<TeamMemberList> m_members;
    QString m_rosterShown;
    QWidget* m_inviteHairline = nullptr;
    TeamInviteGroup* m_invite = nullptr;
    QWidget* m_pendingHairline = nullptr;
    TeamPendingGroup* m_pending = nullptr;
    QPointer<SheetHost> m_alert;
};

}  // namespace varnu
