/*
 * Saves pictures of the workspace actions popover for a live workspace, an ended one, an offline
 * host and a command under way elsewhere. Each picture gets a new popover, but all of them share
 * the fixture's model and subscriptions, so what one step sets carries over to the next. That is
 * why the running command comes last: it would disable command rows in any shot after it.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPointer>
#include <memory>

#include "core/features/session_controls/SessionFixtures.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "features/session_controls/ui/WorkspaceActionsMenu.h"
#include "platform/SystemAppearance.h"
#include "support/FakeNotificationSubscriptions.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/GalleryFixture.h"
#include "support/SessionControlsFixture.h"

namespace varnu {
namespace {

using test::sessionContext;
using C = SessionCommand;
using O = SessionCommandOrigin;
using S = WorkspaceStatus;

// Renders the workspace actions popover, light and dark, to PNG files under the build
// folder (workspace-actions-gallery/), to be looked at.
class WorkspaceActionsGallery : public test::SessionControlsFixture<test::GalleryFixture> {
protected:
    WorkspaceActionsGallery()
        : SessionControlsFixture(QStringLiteral("workspace-actions-gallery")) {}

    // Builds, shows, saves and deletes one popover. Without fromPage both callbacks stay empty, as
    // for a sidebar row. A non-empty hovered is the last part of a row's object name, and that row
    // must exist.
    void shoot(const SessionCommandTarget& target, bool fromPage, const QString& name,
               const QStringList& expected, const QString& hovered = {}) {
        std::function<void()> callback;
        if (fromPage)
            callback = [] {};
        // A QPointer turns null if the popover deletes itself, and deleting null does nothing, so
        // the delete at the end cannot hit it twice.
        QPointer<WorkspaceActionsMenu> menu =
            new WorkspaceActionsMenu(target, fromPage, callback, callback, nullptr, clock);
        menu->popUpBelow(QRect(40, 40, 24, 24));
        if (!hovered.isEmpty()) {
            auto* row =
                menu->findChild<QAbstractButton*>(QStringLiteral("workspaceAction.") + hovered);
            // The real pointer is not moved; sendEvent delivers the enter event before it returns,
            // so the row is highlighted when the picture is taken.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(row, &enter);
        }
        save(*menu, name, expected);
        delete menu.data();
    }
    // Hides the fixture's function of the same name, hence the qualified call inside.
    SessionCommandTarget target(S status) {
        SessionCommandTarget t = SessionControlsFixture::target(status);
        t.notifications = &subs;
        t.onRename = [] {};
        return t;
    }

    test::FakeNotificationSubscriptions subs;
};

TEST_P(WorkspaceActionsGallery, RendersThePopover) {
    shoot(target(S::running), true, QStringLiteral("live-page"), {"Restart", "Refresh viewport"},
          QStringLiteral("restart"));
    // Stays in place for the remaining shots too, so w1 counts as subscribed in all of them.
    subs.subscribed.insert("w1");
    shoot(target(S::failed), false, QStringLiteral("ended-sidebar"), {"Resume", "Remove from list"},
          QStringLiteral("kill"));

    SessionCommandTarget offline = target(S::failed);
    offline.context.host->status = "offline";
    shoot(offline, true, QStringLiteral("host-offline"), {"Resume"});

    SessionContext other = sessionContext(S::failed);
    other.workspace.id = "other";
    // A different workspace on the same model. The clock is not advanced, so the command is still
    // in flight when the popover is drawn.
    model.request(C::resume, other, false, O::sidebar);
    shoot(target(S::running), true, QStringLiteral("command-running"), {"Refresh viewport"});
}

INSTANTIATE_TEST_SUITE_P(Appearance, WorkspaceActionsGallery, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace varnu
