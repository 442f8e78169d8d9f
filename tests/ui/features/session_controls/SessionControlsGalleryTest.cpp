/*
 * Puts the session controls views into chosen states with fake calls and a manual clock, and saves
 * a picture of each through the gallery fixture. A StatusScene owns the clock, the calls and the
 * model, and its constructor issues the command that leaves the model in the wanted state. The
 * views keep working from that model, so each scene has to outlive the widgets built on it. The
 * whole suite runs twice, with false named Light and true named Dark.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

#include "core/features/session_controls/SessionFixtures.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/SheetHost.h"
#include "design/ui/Themed.h"
#include "features/session_controls/ui/SessionCommandItems.h"
#include "features/session_controls/ui/SessionCommandStatusLine.h"
#include "features/session_controls/ui/SessionConfirmationSheet.h"
#include "features/session_controls/ui/SessionNoticeBar.h"
#include "platform/SystemAppearance.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/GalleryFixture.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::sessionContext;
using C = SessionCommand;
using O = SessionCommandOrigin;
using S = WorkspaceStatus;

// A page background to lay the status views on.
class Backdrop final : public QWidget {
protected:
    // Reads the palette at paint time, so the fill belongs to the theme in force when the widget
    // is drawn.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), currentPalette().bg);
    }
};

// One controls model brought into one state: running, or with one notice.
struct StatusScene {
    enum class State { running, done, waiting, failed };

    StatusScene(State state, O origin) {
        SessionContext context = sessionContext(S::failed, "worktree");
        switch (state) {
            // The clock is left still, so the fake's answer does not arrive and the command stays
            // in flight.
            case State::running:
                model.request(C::resume, context, false, origin);
                break;
            case State::done:
                model.request(C::resume, context, false, origin);
                // Two seconds let the answer arrive, yet stay short of the 6 s after which a done
                // notice goes by itself.
                clock.advance(2s);
                break;
            case State::waiting:
                // No clock step here: what the views show comes from the request alone, not from
                // an answer of the fake.
                model.request(C::terminate, context, false, origin);
                break;
            case State::failed:
                // Set before the request, so the answer is this 503 at whatever moment the fake
                // reads the field.
                calls->failure = APIError(503, "agent_offline");
                model.request(C::resume, context, false, origin);
                clock.advance(2s);
                break;
        }
    }
    // A destructor's body runs before its members are destroyed, so a resume still in flight gets
    // five seconds to finish while the model, the calls and the clock are alive.
    ~StatusScene() { clock.advance(5s); }

    // Declared first because both members below are built from it; destruction in reverse order
    // also makes it the last to go.
    test::ManualClock clock{test::kSessionNow};
    std::shared_ptr<test::FakeSessionCommandCalls> calls =
        std::make_shared<test::FakeSessionCommandCalls>(clock);
    SessionControlsModel model{calls, clock};
};

// Renders the confirmation sheet, the notice bar and status line in every state and the
// command menu, light and dark, to PNG files under the build folder (session-controls-gallery/), to
// be looked at.
class SessionControlsGallery : public test::GalleryFixture {
protected:
    SessionControlsGallery() : GalleryFixture(QStringLiteral("session-controls-gallery")) {}
    // Shows the widget before saving, since Qt polishes a widget and activates its layout on the
    // first show.
    void shoot(QWidget& w, const QString& name, const QStringList& expected) {
        w.show();
        save(w, name, expected);
    }
};

TEST_P(SessionControlsGallery, RendersTheSheets) {
    struct Shot {
        const char* name;
        // make returns an optional, which can be empty, so the loop below checks it before reading
        // the value.
        std::optional<SessionConfirmation> confirmation;
    };
    // Spelt with a capital W, unlike the "worktree" of the other shots; this is the shot whose
    // name says unknown.
    SessionContext odd = sessionContext(S::running, "Worktree");
    // The path comes to 219 characters (10 + 12 × 14 + 41), far more than fits on one line of a
    // 640 px window.
    odd.workspace.path = "/home/dev/" + QString("deeply/nested/").repeated(12) +
                         "worktrees/feature-branch-with-a-long-name";
    const std::vector<Shot> shots = {
        {"sheet-kill-worktree",
         SessionConfirmation::make(C::kill, sessionContext(S::running, "worktree"),
                                   SessionCommandIntent::standard)},
        {"sheet-restart-direct",
         SessionConfirmation::make(C::restart, sessionContext(S::running, "direct"),
                                   SessionCommandIntent::standard)},
        {"sheet-delete-unknown-long-path",
         SessionConfirmation::make(C::del, odd, SessionCommandIntent::standard)},
        {"sheet-delete-keep-files",
         SessionConfirmation::make(C::del, sessionContext(S::failed, "worktree"),
                                   SessionCommandIntent::keepFiles)},
    };
    for (const Shot& shot : shots) {
        // Reading an empty optional would be undefined; the assertion leaves the test before that
        // can happen.
        ASSERT_TRUE(shot.confirmation);
        // Over a window, as it is shown: the backdrop, the card and its texts.
        Backdrop window;
        window.resize(640, 520);
        window.show();
        // Declared after window, so it is destroyed first, while the widget it was given still
        // exists.
        SheetHost host(&window,
                       new SessionConfirmationSheet(
                           *shot.confirmation, [](bool) {}, [] {}),
                       {});
        shoot(window, QString::fromLatin1(shot.name),
              {shot.confirmation->title, shot.confirmation->confirmTitle, "Cancel"});
    }
}

TEST_P(SessionControlsGallery, RendersTheStatusViews) {
    using State = StatusScene::State;
    const State states[] = {State::running, State::done, State::waiting, State::failed};
    // Declared before page, so the page and its views go before the models they refer to. The
    // unique_ptrs keep each model at a fixed address while the vector grows.
    std::vector<std::unique_ptr<StatusScene>> scenes;
    Backdrop page;
    page.resize(560, 360);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Every view gets a scene of its own, because one model holds a single state at a time. The
    // four bars take pane commands, the four lines below take sidebar ones.
    for (State state : states) {
        scenes.push_back(std::make_unique<StatusScene>(state, O::pane));
        column->addWidget(new SessionNoticeBar(scenes.back()->model, "w1"));
    }
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(16, 0, 16, 0);
    for (State state : states) {
        scenes.push_back(std::make_unique<StatusScene>(state, O::sidebar));
        rows->addWidget(new SessionCommandStatusLine(scenes.back()->model, "w1", O::sidebar));
    }
    column->addLayout(rows);
    column->addStretch(1);
    // The list is empty, so no text is named for this picture.
    shoot(page, QStringLiteral("status-views"), {});
}

TEST_P(SessionControlsGallery, RendersTheCommandMenu) {
    // Comes before target and menu, which point at its model and clock and so must not outlive it.
    StatusScene scene(StatusScene::State::waiting, O::sidebar);
    SessionCommandTarget target;
    target.context = sessionContext(S::failed, "worktree");
    target.controls = &scene.model;
    target.origin = O::pane;
    target.onRename = [] {};
    QMenu menu;
    SessionCommandItems::fill(menu, target, true, scene.clock);
    // popup returns at once, where exec would block the test until someone closed the menu.
    menu.popup(QPoint(0, 0));
    shoot(menu, QStringLiteral("command-menu"), {"Resume", "Restart", "Kill"});
    menu.hide();
}

INSTANTIATE_TEST_SUITE_P(Appearance, SessionControlsGallery, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace varnu
