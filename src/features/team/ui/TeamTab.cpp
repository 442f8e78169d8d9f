/*
 * Shows the team pane: the roster, the invite group and the pending invitations, or a note for
 * someone without an organisation. Session changes arrive in follow(), which builds the content
 * once, on the first signed-in call. Model changes arrive in refresh(), which updates what is
 * there and swaps the widget in the roster area only when the roster's state key changes. Row
 * menus and the removal question start work on the model, and its outcome is seen here when the
 * model signals a change.
 */
#include "features/team/ui/TeamTab.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/ClearLayout.h"
#include "design/ui/SettingsAlert.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "features/settings/SettingsWeb.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "features/team/TeamModel.h"
#include "features/team/ui/TeamInvitations.h"
#include "features/team/ui/TeamMemberList.h"
#include "platform/Cancellation.h"
#include "platform/ui/ExternalLinks.h"
#include "state/AppModel.h"

namespace varnu {

namespace {

// Which state the roster is in (reading, failed and why, listed or empty): the views
// around the member list change only when it does.
QString rosterStateKey(const TeamModel& team) {
    const auto& roster = team.roster();
    const AccountMembersResponse* value = roster.value();
    // The failure text is part of the key so that a second failure for another reason replaces the
    // message shown. For a state numbered 2 without a failure, listed members give "2n" and an
    // empty roster "20". A missing value also gives "n", and is told apart by the state alone.
    return QString::number(int(roster.state())) + roster.failure() +
           (value && value->members.empty() ? u'0' : u'n');
}
}  // namespace

// Names the person as the row does, so the e-mail is used where there is no display name.
QString TeamTab::removalMessage(const AccountMember& member) {
    return TeamMemberList::shownName(member) +
           QStringLiteral(
               " loses access to this organisation immediately — its agents, its workspaces and "
               "anything running in them. Nothing on those agents is deleted, and you can invite "
               "them back later.");
}

TeamTab::TeamTab(SettingsPaneContext& context, TeamModel& team, QWidget* parent)
    : SettingsPane(context, parent), m_team(team) {
    setObjectName(QStringLiteral("teamTab"));
    AppModel& app = context.app.model;
    connect(&app, &AppModel::phaseChanged, this, &TeamTab::follow);
    connect(&app, &AppModel::meChanged, this, &TeamTab::follow);
    connect(&team, &TeamModel::changed, this, &TeamTab::refresh);
    // Another organisation's roster is read at once, so the pane never waits on a Refresh.
    connect(&team, &TeamModel::accountChanged, this, [this] {
        // A hidden pane skips the read, because showEvent() asks for the roster when it is next
        // shown.
        if (isVisible())
            loadIfSignedIn();
    });
    follow();
}

void TeamTab::showEvent(QShowEvent* event) {
    SettingsPane::showEvent(event);
    loadIfSignedIn();
}

// Both showing the pane and changing the account come through here, so neither asks for a roster
// without a signed-in session. They pass false, where Refresh and the retry after a failure pass
// true.
void TeamTab::loadIfSignedIn() {
    if (signedInPhase(m_context.app.model))
        detach(m_team.load(false), "team roster");
}

void TeamTab::follow() {
    AppModel& app = m_context.app.model;
    // Without a session both views are hidden but kept, so signing in again finds them built.
    // Either can still be null here, as nothing is built before the first session.
    if (!followSession(signedInPhase(app), QStringLiteral("teamNeedsSession"))) {
        if (m_content)
            m_content->hide();
        if (m_noOrganisation)
            m_noOrganisation->hide();
        return;
    }
    if (!m_content)
        buildContent();
    const bool organisation = m_team.accountId().has_value();
    m_noOrganisation->setVisible(!organisation);
    m_content->setVisible(organisation);
    refresh();
}

void TeamTab::buildContent() {
    m_noOrganisation = new SettingsGroup(QStringLiteral("Members"), std::nullopt);
    m_noOrganisation->setObjectName(QStringLiteral("teamNoOrganisation"));
    // The cast holds because the group was created just above; the member is kept under a more
    // general type.
    auto* none = static_cast<SettingsGroup*>(m_noOrganisation);
    none->addWidget(new SettingsProse(
        QStringLiteral("You're not in an organisation yet, so there is no team to show.")));
    auto* open = new SettingsQuietButton(QStringLiteral("Open Varnu in the browser"),
                                         [] { ExternalLinks::open(SettingsWeb::origin()); });
    open->setObjectName(QStringLiteral("teamOpenWeb"));
    none->addWidget(open);
    addWidget(m_noOrganisation);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("teamContent"));
    auto* column = BareBox::columnOf(m_content, Spacing::page);

    auto* members = new SettingsGroup(QStringLiteral("Members"), std::nullopt, m_content);
    members->setObjectName(QStringLiteral("teamMembers"));
    auto* header = new QHBoxLayout;
    header->setSpacing(Spacing::l);
    header->addStretch(1);
    // The handler holds the model weakly, so a click after the model has gone does nothing.
    QPointer<TeamModel> team(&m_team);
    m_refresh = new SettingsQuietButton(QStringLiteral("Refresh"), [team] {
        if (team)
            detach(team->load(true), "team roster");
    });
    m_refresh->setObjectName(QStringLiteral("teamRefresh"));
    header->addWidget(m_refresh);
    members->addLayout(header);
    m_memberError = new SettingsNotice({}, Tone::failed);
    m_memberError->setObjectName(QStringLiteral("teamMemberError"));
    members->addWidget(m_memberError);
    // The roster has a layout of its own, so rebuildRoster() can swap its widget without
    // disturbing the header or the error notice.
    m_rosterArea = new QVBoxLayout;
    m_rosterArea->setContentsMargins(0, 0, 0, 0);
    members->addLayout(m_rosterArea);
    column->addWidget(members);

    // The hairlines are kept as members because refresh() shows and hides each with the group
    // below it; a line left alone would divide nothing.
    m_inviteHairline = new SettingsHairline(m_content);
    column->addWidget(m_inviteHairline);
    m_invite = new TeamInviteGroup(m_team, m_context.app.clock, m_content);
    column->addWidget(m_invite);
    m_pendingHairline = new SettingsHairline(m_content);
    column->addWidget(m_pendingHairline);
    m_pending = new TeamPendingGroup(m_team, m_content);
    column->addWidget(m_pending);
    addWidget(m_content);
}

void TeamTab::refresh() {
    // The model can signal a change before the first session, when there is nothing to update yet.
    if (!m_content)
        return;
    const bool organisation = m_team.accountId().has_value();
    // The session is checked here as well as in follow(), since a model change while signed out
    // would otherwise bring back what follow() hid.
    m_noOrganisation->setVisible(organisation ? false : signedInPhase(m_context.app.model));
    m_content->setVisible(organisation && signedInPhase(m_context.app.model));
    m_refresh->set(m_team.roster().isLoading(), true);
    m_memberError->setMessage(m_team.memberError());
    const bool invites = m_team.canInvite();
    m_inviteHairline->setVisible(invites);
    m_invite->setVisible(invites);
    const AccountMembersResponse* roster = m_team.roster().value();
    const bool pending =
        m_team.roster().isLoaded() && roster && !roster->pendingInvitations.empty();
    m_pendingHairline->setVisible(pending);
    m_pending->setVisible(pending);
    const QString key = rosterStateKey(m_team);
    // With the same key the current widget stays, and only the member list has rows to bring up to
    // date. m_roster is null on the first pass, so something is built then whatever the key.
    if (m_roster && key == m_rosterShown) {
        if (m_members && m_roster == m_members)
            m_members->follow();
        return;
    }
    m_rosterShown = key;
    rebuildRoster();
}

void TeamTab::rebuildRoster() {
    const auto& roster = m_team.roster();
    const AccountMembersResponse* value = roster.value();
    const bool listed = value && roster.isLoaded() && !value->members.empty();
    // The member list is spared because it is reused; only a message widget is dropped. On the
    // first pass both pointers are null and nothing is dropped.
    if (m_roster != m_members)
        dropLater(m_roster);
    if (listed) {
        if (!m_members) {
            // The list's callback holds the pane weakly and does nothing once the pane is gone.
            QPointer<TeamTab> self(this);
            m_members = new TeamMemberList(
                m_team, [self](const AccountMember& member, const QPoint& anchor) {
                    if (self)
                        self->openMenu(member, anchor);
                });
            m_rosterArea->addWidget(m_members);
        }
        // refresh() does not follow the list while it is hidden, so it has to catch up before it
        // is shown, or it would appear with the earlier rows.
        m_members->follow();
        m_members->show();
        m_roster = m_members;
        return;
    }
    // The member list waits hidden while the roster is read again: the same people listed
    // again repaint only the rows that changed.
    if (m_members)
        m_members->hide();
    QPointer<TeamModel> team(&m_team);
    QWidget* shown = nullptr;
    // Loaded with a value means an empty roster here, as a listed one has already returned.
    if (value && roster.isLoaded()) {
        shown = new SettingsProse(
            QStringLiteral("Varnu listed no members for this organisation, not even you."));
        shown->setObjectName(QStringLiteral("teamNoMembers"));
    } else if (roster.isFailed()) {
        shown = new SettingsLoadFailure(roster.failure(), [team] {
            if (team)
                detach(team->load(true), "team roster");
        });
        shown->setObjectName(QStringLiteral("teamLoadFailure"));
    } else {
        // Whatever is neither loaded nor failed ends here, including a roster that nobody has
        // asked for yet.
        shown = new SettingsWorking(QStringLiteral("Reading the roster…"));
        shown->setObjectName(QStringLiteral("teamReading"));
    }
    m_roster = shown;
    m_rosterArea->addWidget(shown);
}

void TeamTab::openMenu(const AccountMember& member, const QPoint& anchor) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("memberActions"));
    // popup() returns at once, so the menu has to live on after this method; it deletes itself
    // when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TeamModel> team(&m_team);
    QPointer<TeamTab> self(this);
    // The model is asked for the actions again at this point, rather than relying on the role the
    // list kept when it last followed.
    for (TeamRowAction action : m_team.actions(member)) {
        if (action == TeamRowAction::remove) {
            menu->addSeparator();
            QAction* item = menu->addAction(TeamRowActions::label(action));
            item->setObjectName(TeamRowActions::raw(action));
            // The member is captured by value, as the choice comes later and the roster may have
            // changed by then.
            connect(item, &QAction::triggered, this, [self, member] {
                if (self)
                    self->ask(member);
            });
            continue;
        }
        // Removal has been dealt with above, so what is left is a role. Any action other than
        // makeOwner and makeAdmin falls through to member, which matters when a new TeamRowAction
        // is added: it needs a case of its own here.
        const AccountRole role = action == TeamRowAction::makeOwner   ? AccountRole::owner
                                 : action == TeamRowAction::makeAdmin ? AccountRole::admin
                                                                      : AccountRole::member;
        QAction* item = menu->addAction(TeamRowActions::label(action));
        item->setObjectName(TeamRowActions::raw(action));
        connect(item, &QAction::triggered, this, [team, member, role] {
            if (team)
                detach(team->setRole(member, role), "member role");
        });
    }
    menu->popup(anchor);
}

void TeamTab::ask(const AccountMember& member) {
    // One question at a time: while an alert is up a further request is dropped, even for another
    // person, so the text on screen and the member to be removed stay the same.
    if (m_alert && m_alert->isVisible())
        return;
    QPointer<TeamModel> team(&m_team);
    // Nothing is removed until the alert is confirmed. Its handler holds a copy of the member and
    // a weak pointer to the model, as the answer can come much later.
    m_alert = SettingsAlert::show(window(), QStringLiteral("Remove this person?"),
                                  removalMessage(member), QStringLiteral("Remove"),
                                  [team, member] {
                                      if (team)
                                          detach(team->remove(member), "remove member");
                                  },
                                  {});
}

}  // namespace varnu
