/*
 * Creates the menu actions that drive the native coordinator and keeps their enabled state and
 * titles in step with the app. Each trigger forwards to one coordinator call, except the update
 * check, which runs here as a coroutine. Changes in the model's phase or in the coordinator both
 * lead to follow(), which works out the state anew from the two of them instead of tracking what
 * changed. The update action is outside follow(): check() alone changes its title and enabled
 * state.
 */
#include "app/ui/NativeCommands.h"

#include <QPointer>

#include "app/RootRouting.h"
#include "features/native/AppUpdate.h"
#include "features/native/VarnuNative.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
// The parent owns the returned action. An empty key sequence, as the update check passes, leaves
// it without a shortcut.
QAction* makeAction(QObject* parent, const QString& title, const char* name, QKeySequence keys) {
    auto* action = new QAction(title, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // Fires while a terminal has focus too: the window's shortcuts come first.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}
}  // namespace

NativeCommands::NativeCommands(VarnuNative& native, AppModel& model, AppUpdate* update,
                               QObject* parent)
    : QObject(parent), m_native(native), m_model(model), m_update(update) {
    m_newWorkspace = makeAction(this, QStringLiteral("New Workspace…"), "menu.newWorkspace",
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    m_settings = makeAction(this, QStringLiteral("Settings…"), "menu.settings",
                            QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_findWorkspace = makeAction(this, QStringLiteral("Find Workspace…"), "menu.findWorkspace",
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    m_refresh =
        makeAction(this, QStringLiteral("Refresh"), "menu.refresh", QKeySequence(Qt::Key_F5));
    m_mainWindow = makeAction(this, QStringLiteral("Varnu Window"), "menu.mainWindow",
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0));
    // The connections end when this object goes, not when the coordinator does, so the coordinator
    // must outlive this object.
    VarnuNative* coordinator = &m_native;
    connect(m_newWorkspace, &QAction::triggered, this,
            [coordinator] { coordinator->openNewWorkspace(); });
    connect(m_settings, &QAction::triggered, this, [coordinator] { coordinator->openSettings(); });
    connect(m_findWorkspace, &QAction::triggered, this,
            [coordinator] { coordinator->openQuickOpen(); });
    connect(m_refresh, &QAction::triggered, this, [coordinator] { coordinator->refreshNow(); });
    connect(m_mainWindow, &QAction::triggered, this,
            [coordinator] { coordinator->openMainWindow(); });
    if (m_update) {
        m_checkForUpdates = makeAction(this, QStringLiteral("Check for Updates\u2026"),
                                       "menu.checkForUpdates", QKeySequence());
        connect(m_checkForUpdates, &QAction::triggered, this,
                [this] { detach(check(), "check for updates"); });
    }
    connect(&model, &AppModel::phaseChanged, this, &NativeCommands::follow);
    connect(&native, &VarnuNative::changed, this, &NativeCommands::follow);
    // The signals report only later changes, so the starting state is set by hand.
    follow();
}

void NativeCommands::follow() {
    const AppPhase& phase = m_model.phase();
    // Reconnecting counts as ready. With a refresh running in that phase, ready and refreshing are
    // both true: Refresh is greyed and reads "Refreshing…", while the other three stay enabled.
    const bool ready = phase.is(AppPhase::Kind::Ready) || phase.is(AppPhase::Kind::Reconnecting);
    const bool refreshing = m_native.isRefreshing();
    m_newWorkspace->setEnabled(ready);
    // Settings are the signed-in person's: signed out there is nothing to open.
    m_settings->setEnabled(ready);
    m_findWorkspace->setEnabled(ready);
    m_refresh->setEnabled(ready && !refreshing);
    m_refresh->setText(refreshing ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh"));
}

QCoro::Task<> NativeCommands::check() {
    // One check at a time: a call made while another is waiting returns without starting a second.
    if (m_checking || !m_update)
        co_return;
    QPointer<NativeCommands> self(this);
    m_checking = true;
    m_checkForUpdates->setText(QStringLiteral("Checking for Updates\u2026"));
    m_checkForUpdates->setEnabled(false);
    QCoro::Task<bool> pass = m_update->checkNow();
    const bool answered = co_await std::move(pass);
    // This object may have been destroyed during the await, so no member, m_update included, is
    // read before this test.
    if (!self)
        co_return;
    // The action is restored whatever the result; when checkNow gives false, no notice follows.
    m_checking = false;
    m_checkForUpdates->setText(QStringLiteral("Check for Updates\u2026"));
    m_checkForUpdates->setEnabled(true);
    // A newer build shows in the update band; nothing newer would show nowhere, so it is said.
    if (answered && m_update->state().kind == AppUpdateState::Kind::current)
        m_native.setNotice(upToDateText(m_update->runningShortVersion(), m_update->runningBuild()));
}

}  // namespace varnu
