#include "app/ui/NativeCommands.h"

#include "features/native/VarnuNative.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
QAction* makeAction(QObject* parent, const QString& title, const char* name, QKeySequence keys) {
    auto* action = new QAction(title, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // Fires while a terminal has focus too: the window's shortcuts come first.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}
}  // namespace

NativeCommands::NativeCommands(VarnuNative& native, AppModel& model, QObject* parent)
    : QObject(parent), m_native(native), m_model(model) {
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
    VarnuNative* coordinator = &m_native;
    connect(m_newWorkspace, &QAction::triggered, this,
            [coordinator] { coordinator->openNewWorkspace(); });
    connect(m_settings, &QAction::triggered, this, [coordinator] { coordinator->openSettings(); });
    connect(m_findWorkspace, &QAction::triggered, this,
            [coordinator] { coordinator->openQuickOpen(); });
    connect(m_refresh, &QAction::triggered, this, [coordinator] { coordinator->refreshNow(); });
    connect(m_mainWindow, &QAction::triggered, this,
            [coordinator] { coordinator->openMainWindow(); });
    connect(&model, &AppModel::phaseChanged, this, &NativeCommands::follow);
    connect(&native, &VarnuNative::changed, this, &NativeCommands::follow);
    follow();
}

void NativeCommands::follow() {
    const AppPhase& phase = m_model.phase();
    const bool ready = phase.is(AppPhase::Kind::Ready) || phase.is(AppPhase::Kind::Reconnecting);
    const bool refreshing = m_native.isRefreshing();
    m_newWorkspace->setEnabled(ready);
    m_findWorkspace->setEnabled(ready);
    m_refresh->setEnabled(ready && !refreshing);
    m_refresh->setText(refreshing ? QStringLiteral("Refreshing…") : QStringLiteral("Refresh"));
}

}  // namespace varnu
