#include "app/ui/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QSettings>

#include "app/ui/NativeCommands.h"
#include "app/ui/RootView.h"
#include "app/ui/WindowChrome.h"
#include "app/ui/WorkspaceListView.h"
#include "design/ui/MenuSymbol.h"
#include "features/session_controls/ui/SessionCommandsMenu.h"
#include "platform/Cancellation.h"
#include "platform/UserDefaults.h"
#include "state/AppModel.h"

namespace varnu {

MainWindow::MainWindow(AppContext& context, RootScreens screens, QWidget* parent)
    : QMainWindow(parent), m_settings(context.settings) {
    WindowChrome::configureMain(this);
    // Where the person left it, maximised too: the desktop applies the state when it shows
    // the window.
    if (const std::optional<QByteArray> geometry =
            UserDefaults::mainWindowGeometry.stored(m_settings))
        restoreGeometry(*geometry);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::rememberGeometry);
    VarnuNative* native = screens.native;
    AppUpdate* update = screens.update;
    m_root = new RootView(context, std::move(screens), this);
    setCentralWidget(m_root);
    buildMenuBar(context, native, update);
    // The model outlives every window; the boot is not tied to this one.
    detach(context.model.boot(), "boot");
}

void MainWindow::closeEvent(QCloseEvent* event) {
    rememberGeometry();
    QMainWindow::closeEvent(event);
}

void MainWindow::rememberGeometry() {
    if (isVisible())
        UserDefaults::mainWindowGeometry.write(m_settings, saveGeometry());
}

void MainWindow::buildMenuBar(AppContext& context, VarnuNative* native, AppUpdate* update) {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    // Each title carries its Alt key ("&File": Alt+F opens it).
    auto addMenu = [bar](const QString& title, const char* name) {
        QMenu* menu = bar->addMenu(title);
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };

    QMenu* file = addMenu(QStringLiteral("&File"), "menu.file");
    NativeCommands* commands =
        native ? new NativeCommands(*native, context.model, update, this) : nullptr;
    // Its items carry their symbols, as the Session menu's do.
    file->setToolTipsVisible(true);
    if (commands) {
        file->addAction(commands->newWorkspace());
        file->addAction(commands->settings());
        setMenuSymbol(*commands->newWorkspace(), QStringLiteral("plus"));
        setMenuSymbol(*commands->settings(), QStringLiteral("gearshape"));
        file->addSeparator();
    } else {
        // New Workspace acts on the signed-in shell; elsewhere it does nothing.
        QAction* newWorkspace = file->addAction(QStringLiteral("New Workspace\u2026"));
        newWorkspace->setObjectName(QStringLiteral("menu.newWorkspace"));
        newWorkspace->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
        setMenuSymbol(*newWorkspace, QStringLiteral("plus"));
        connect(newWorkspace, &QAction::triggered, this, [root = QPointer<RootView>(m_root)] {
            if (auto* shell = root ? qobject_cast<WorkspaceListView*>(root->screen()) : nullptr)
                shell->openNewWorkspace();
        });
        file->addSeparator();
    }
    QAction* quit = file->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("menu.quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q));
    setMenuSymbol(*quit, QStringLiteral("power"));
    connect(quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });

    m_edit = addMenu(QStringLiteral("&Edit"), "menu.edit");
    m_view = addMenu(QStringLiteral("&View"), "menu.view");
    if (commands) {
        m_view->addAction(commands->findWorkspace());
        m_view->addAction(commands->refresh());
    }

    // The Session menu acts on the focused workspace of the signed-in shell.
    QPointer<RootView> root = m_root;
    m_session = new SessionCommandsMenu(
        [root]() -> std::optional<SessionCommandTarget> {
            if (auto* shell = root ? qobject_cast<WorkspaceListView*>(root->screen()) : nullptr)
                return shell->sessionTarget();
            return std::nullopt;
        },
        context.clock, this);
    bar->addMenu(m_session);
    // Its commands act on a signed-in shell's workspace: signed out, the menu is greyed.
    AppModel* model = &context.model;
    auto followSignIn = [this, model] {
        const AppPhase& phase = model->phase();
        m_session->menuAction()->setEnabled(phase.is(AppPhase::Kind::Ready) ||
                                            phase.is(AppPhase::Kind::Reconnecting));
    };
    connect(model, &AppModel::phaseChanged, this, followSignIn);
    followSignIn();

    QMenu* window = addMenu(QStringLiteral("&Window"), "menu.window");
    QAction* close = window->addAction(QStringLiteral("Close window"));
    close->setObjectName(QStringLiteral("menu.closeWindow"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(close, &QAction::triggered, this, &QWidget::close);
    if (commands)
        window->addAction(commands->mainWindow());

    m_help = addMenu(QStringLiteral("&Help"), "menu.help");
    if (commands && commands->checkForUpdates())
        m_help->addAction(commands->checkForUpdates());
    // Menus whose items have not arrived yet stay in their place, greyed out.
    for (QMenu* menu : {m_edit, m_view, m_help})
        menu->menuAction()->setEnabled(!menu->isEmpty());
}

}  // namespace varnu
