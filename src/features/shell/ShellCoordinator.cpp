#include "features/shell/ShellCoordinator.h"

#include <QSet>

#include "features/session_controls/SessionControlsModel.h"
#include "features/shell/TabsModel.h"
#include "state/AppContext.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "state/StoreTeardown.h"

namespace varnu {

namespace {
std::optional<QString> userIdOf(const AppModel& model) {
    if (!model.me())
        return std::nullopt;
    return model.me()->user.id;
}
std::optional<QString> accountIdOf(const AppModel& model) {
    if (!model.me() || !model.me()->currentAccount)
        return std::nullopt;
    return model.me()->currentAccount->id;
}
QStringList workspaceIdsOf(const AppModel& model) {
    QStringList ids;
    for (const Workspace& w : model.workspaces())
        ids << w.id;
    return ids;
}
}  // namespace

ShellCoordinator::ShellCoordinator(AppContext& context, SessionControlsModel& controls,
                                   TabsModel& tabs, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_controls(controls),
      m_tabs(tabs),
      m_userId(userIdOf(context.model)),
      m_accountId(accountIdOf(context.model)),
      m_workspaceIds(workspaceIdsOf(context.model)),
      m_active(tabs.active()) {
    AppModel& model = context.model;
    connect(&model, &AppModel::meChanged, this, &ShellCoordinator::onMeChanged);
    connect(&model, &AppModel::workspacesChanged, this, &ShellCoordinator::onWorkspacesChanged);
    connect(&tabs, &TabsModel::activeChanged, this, &ShellCoordinator::onActiveChanged);
    connect(&model, &AppModel::signingOut, this, &ShellCoordinator::closeEveryTab);
    TabsModel* openTabs = &tabs;
    controls.setOnWorkspaceReplaced(
        [openTabs](const Workspace& workspace) { openTabs->openWorkspace(workspace.id); });
}

ShellCoordinator::~ShellCoordinator() {
    m_controls.setOnWorkspaceReplaced({});
}

void ShellCoordinator::onMeChanged() {
    const AppModel& model = m_context.model;
    const std::optional<QString> user = userIdOf(model);
    const std::optional<QString> oldUser = std::exchange(m_userId, user);
    if (oldUser && oldUser != user)
        Q_EMIT userChanged();

    const std::optional<QString> account = accountIdOf(model);
    const std::optional<QString> oldAccount = std::exchange(m_accountId, account);
    // With no user at all this is a sign-out, which has torn the stores down itself and
    // takes the shell off screen.
    if (oldAccount && oldAccount != account && model.me()) {
        // Sessions, uploads and shared conversations of the old organisation go first.
        m_context.teardown.run();
        m_tabs.setActive(VarnuTab::overview());
        Q_EMIT organisationSwitched();
    }
}

void ShellCoordinator::closeEveryTab() {
    // The tabs belong to the account signing out (News too): the next person who signs in
    // starts on the dashboard, and nothing of this account is restored from the settings.
    m_tabs.setActive(VarnuTab::overview());
    const QList<VarnuTab> open = m_tabs.open();
    for (const VarnuTab& tab : open)
        m_tabs.close(tab);
}

void ShellCoordinator::onWorkspacesChanged() {
    QStringList ids = workspaceIdsOf(m_context.model);
    if (ids == m_workspaceIds)
        return;
    const QSet<QString> listed(ids.begin(), ids.end());
    const QStringList before = std::exchange(m_workspaceIds, ids);
    m_tabs.prune(listed);
    // A workspace that is gone (deleted, or replaced by a restart) takes its live session
    // with it at once.
    for (const QString& id : before)
        if (!listed.contains(id))
            m_context.sessions.detach(id);
}

void ShellCoordinator::onActiveChanged() {
    const VarnuTab active = m_tabs.active();
    if (active == m_active)
        return;
    m_active = active;
    const std::optional<QString> workspace =
        active.isWorkspace() ? std::optional<QString>(active.payload()) : std::nullopt;
    m_context.sessions.setActive(workspace);
    Q_EMIT activeWorkspaceChanged(workspace);
}

}  // namespace varnu
