#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/TitleStrip.h"
#include "app/ui/WorkspaceListView.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/FocusRing.h"
#include "design/ui/VarnuStyle.h"
#include "devserver/DemoState.h"
#include "features/session_controls/SessionControlsModel.h"
#include "features/shell/ui/Sidebar.h"
#include "features/workspace/WorkspaceRename.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "features/workspace/ui/WorkspaceHeader.h"
#include "platform/SecretStore.h"
#include "platform/SystemAppearance.h"
#include "platform/UserDefaults.h"
#include "state/AppContext.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RenderChecks.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// Shows the signed-in main window against the development control plane and checks what it
// shows (a picture that is not blank, the workspaces and the open tabs by name, no clipped
// label). With VARNU_NAV_PREVIEW=<seconds> it stays up that long for a screenshot, and
// VARNU_NAV_SCENE picks what is on screen (by default "tabs,dismiss"), as words separated by
// commas: dark, agents, collapsed, tabs (a few workspace tabs with the live one active; with ended,
// the failed one active; with sealed, an encrypted one), dismiss (a confirmation sheet up), resume
// (a command's outcome under a sidebar row), actions (a row's actions popover), rename (the
// active page's title as a field; with blank, refused for a blank name), pageactions (the
// page's actions popover), shellpane (the shell pane under the conversation), stop and kill (a
// sidebar row stopped or killed), small (the window at its default 1100 x 700). For example:
//   scripts/screenshot nav.png --wait 4 -- env VARNU_NAV_PREVIEW=8 VARNU_NAV_SCENE=dark,tabs
//     build/test/tests/varnu_integration_tests --gtest_filter='NavigationPreview.*'
class NavigationPreview : public test::DevServerFixture {};

TEST_F(NavigationPreview, SignedInWindow) {
    const int seconds = qEnvironmentVariableIntValue("VARNU_NAV_PREVIEW");
    const QStringList scene =
        qEnvironmentVariable("VARNU_NAV_SCENE", QStringLiteral("tabs,dismiss")).split(',');

    test::ScopedTheme themed(scene.contains("dark"));
    if (seconds > 0) {
        // On screen as the app shows it: its style (menus, scroll bars) and focus ring.
        QApplication::setStyle(new VarnuStyle);
        FocusRing::install();
    }

    Endpoints::setApiBaseForTesting(base());
    QTemporaryDir dir;
    QSettings settings(dir.filePath("d.ini"), QSettings::IniFormat);
    settings.setValue(UserDefaults::sidebarCollapsed.key, scene.contains("collapsed"));
    if (scene.contains("tabs")) {
        settings.setValue("varnu.tabs.open",
                          QStringList{VarnuTab::workspace("w_nav_attn").id(),
                                      VarnuTab::workspace("w_nav_failed").id(),
                                      VarnuTab::workspace(dev::DemoState::kDemoWorkspaceId).id()});
        settings.setValue(
            "varnu.tabs.active",
            VarnuTab::workspace(scene.contains("ended") ? QStringLiteral("w_nav_failed")
                                                        : QString(dev::DemoState::kDemoWorkspaceId))
                .id());
    }
    test::ManualClock clock(QDateTime::currentDateTimeUtc());
    MemorySecretStore secrets;
    {
        APIClient first(secrets, SystemClock::shared());
        test::runTask(first.logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
    }
    {
        AppServices services(AppServices::System{settings, clock, secrets});
        AppModel& model = services.model();
        SessionControlsModel& controls = services.sessionControls();
        test::runTask(model.boot());
        WorkspaceListView shell(services.makeShellScope());
        shell.setWindowTitle("Varnu");
        shell.resize(scene.contains("small") ? QSize(1100, 700) : QSize(1280, 800));
        if (scene.contains("agents"))
            shell.findChild<Sidebar*>("sidebar")->setMode(SidebarMode::agents);
        shell.show();
        if (scene.contains("sealed"))
            shell.tabs().openWorkspace("w_nav_live");
        if (scene.contains("dismiss")) {
            // A recovered row's dismiss: its confirmation sheet over the window.
            for (const Workspace& w : model.workspaces())
                if (w.id == "w_nav_discarded") {
                    const SessionContext ctx = SessionContext::of(w, model.hosts());
                    controls.request(SessionCommand::del, ctx, false,
                                     SessionCommandOrigin::sidebar);
                    controls.setConfirmation(SessionConfirmation::make(
                        SessionCommand::del, ctx, SessionCommandIntent::keepFiles));
                }
        }
        if (scene.contains("actions") || scene.contains("lowactions")) {
            // The actions popover of the first (or the lowest visible) workspace row, under
            // its button.
            test::runEventsFor(300);
            SidebarListView* list = shell.findChild<Sidebar*>("sidebar")->list();
            qsizetype chosen = -1;
            for (qsizetype i = 0; i < list->list().items.size(); ++i) {
                if (list->list().items[i].kind != SidebarItem::Kind::workspaceRow ||
                    !list->viewport()->rect().contains(list->itemRect(i)))
                    continue;
                chosen = i;
                if (!scene.contains("lowactions"))
                    break;
            }
            if (chosen >= 0)
                list->press(chosen, SidebarListView::Action::workspaceMenu);
        }
        for (const char* name : {"appearance", "account"}) {
            if (!scene.contains(QLatin1String(name)))
                continue;
            // The menu opens under its button, as a click would open it.
            const QString buttonName = QLatin1String(name) + QStringLiteral("Menu");
            auto* button = shell.titleStrip()->findChild<QToolButton*>(buttonName);
            QMenu* menu = QLatin1String(name) == QLatin1String("appearance")
                              ? shell.titleStrip()->appearanceMenu()
                              : shell.titleStrip()->accountMenu();
            if (button && menu)
                menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        }
        if (scene.contains("resume")) {
            // A resume from the sidebar: its outcome shows under the row.
            for (const Workspace& w : model.workspaces())
                if (w.id == "w_nav_failed")
                    controls.request(SessionCommand::resume, SessionContext::of(w, model.hosts()),
                                     false, SessionCommandOrigin::sidebar);
        }
        if (scene.contains("stop") || scene.contains("kill")) {
            // From the sidebar: a stop (the row stays in its group, ended, until the list
            // settles) or a kill (the row goes; its outcome heads the list).
            const bool kill = scene.contains("kill");
            const QString id = kill ? QStringLiteral("w_nav_spawn") : QStringLiteral("w_nav_live");
            for (const Workspace& w : model.workspaces()) {
                if (w.id != id)
                    continue;
                controls.request(kill ? SessionCommand::kill : SessionCommand::terminate,
                                 SessionContext::of(w, model.hosts()), false,
                                 SessionCommandOrigin::sidebar);
                if (controls.confirmation())
                    controls.confirm(*controls.confirmation(), false, false);
                break;
            }
            test::spinUntil([&] { return controls.notice().has_value(); }, 5000);
        }
        test::spinUntil([&] { return model.hasLoadedWorkspaces(); }, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (auto* page = qobject_cast<WorkspaceDetail*>(shell.page())) {
            if (scene.contains("rename")) {
                page->startRename();
                if (scene.contains("blank")) {
                    page->rename().setDraft(QStringLiteral("  "));
                    page->rename().commit(page->workspace());
                }
            }
            // The shell pane open under the conversation.
            if (scene.contains("shellpane")) {
                page->setShowingShell(true);
                Q_EMIT page->header()->conversationChosen();
                test::runEventsFor(300);
            }
            if (scene.contains("pageactions")) {
                QWidget* button = page->header()->findChild<QWidget*>("workspaceActions");
                page->openActions(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
            }
        }
        QStringList expected{"ingest-worker"};
        if (scene.contains("tabs"))
            expected << "mobile-app";
        if (scene.contains("dismiss")) {
            ASSERT_TRUE(controls.confirmation());
            expected << controls.confirmation()->title << controls.confirmation()->confirmTitle;
        }
        test::expectShows(shell, expected);
        if (seconds > 0)
            test::runEventsFor(seconds * 1000);
        services.sessions().detachAll();
    }
}

}  // namespace
}  // namespace varnu
