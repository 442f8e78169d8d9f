/*
 * Tests the terminal pane over a real WorkspaceSession that talks to a local dev server, with
 * faked authentication and encryption and a manual clock. The session owns the terminal buffer and
 * its emulator; the pane is a view that can be dropped and made again. Some tests push output
 * straight in through the driver and need no connection, while others open the session and turn
 * the event loop until it is ready. Overlay and heartbeat delays pass when the test advances the
 * clock.
 */
#include "attach/ui/TerminalPane.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "attach/TerminalBuffer.h"
#include "attach/TerminalPanePresentation.h"
#include "attach/WorkspaceSession.h"
#include "devserver/AttachArea.h"
#include "platform/ui/ExternalLinks.h"
#include "platform/ui/TerminalView.h"
#include "support/AttachFakes.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

namespace varnu {
namespace {

using SessionKind = WorkspaceSession::State::Kind;

TEST(TerminalSkin, PinnedThemeBeatsTheAppModeAndOtherValuesFollowThePage) {
    const Palette& page = Palette::light();
    struct Case {
        std::optional<QString> pinned;
        Theme::Mode mode;
        const Palette* colors;
        bool isDark;
    };
    // Just the exact strings "dark" and "light" pin a theme. "Dark" with a capital falls through
    // like "unknown": the colours come from the page and the darkness from the app mode.
    const std::vector<Case> cases = {
        {QString("dark"), Theme::Mode::Light, &Palette::dark(), true},
        {QString("light"), Theme::Mode::Dark, &Palette::light(), false},
        {QString("auto"), Theme::Mode::Dark, &page, true},
        {QString("unknown"), Theme::Mode::Light, &page, false},
        {QString("Dark"), Theme::Mode::Light, &page, false},
        {std::nullopt, Theme::Mode::System, &page, false},  // system counts as not dark
    };
    for (const auto& c : cases) {
        const TerminalSkin skin = TerminalSkin::choose(c.pinned, c.mode, page);
        EXPECT_EQ(skin.isDark, c.isDark) << c.pinned.value_or("-").toStdString();
        // The two palettes are told apart by this one colour, which is also the terminal's
        // background.
        EXPECT_EQ(skin.colors.bgSoft, c.colors->bgSoft) << c.pinned.value_or("-").toStdString();
    }
    const TerminalColors dark = TerminalSkin{Palette::dark(), true}.terminalColors();
    EXPECT_EQ(dark.ansi[0], qRgb(0x1F, 0x24, 0x28));
    EXPECT_EQ(dark.background, Palette::dark().bgSoft.rgb());
    const TerminalColors light = TerminalSkin{Palette::light(), false}.terminalColors();
    EXPECT_EQ(light.ansi[2], qRgb(0x10, 0x7C, 0x10));
}

// Sets up a session whose attach address points at the dev server. Tests make the pane themselves,
// because some need output or an open session before a pane exists.
class TerminalPaneTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        // Accepts any token that is not empty, so what matters here is that the session sends one.
        server->area<dev::AttachArea>().acceptToken = [](const QString& t) { return !t.isEmpty(); };
        auth = std::make_unique<test::FakeAttachAuth>(clock);
        auto d = std::make_unique<test::FakeEncryptionDriver>();
        // Kept because ownership moves into the session on the next line. The pointer is good for
        // as long as the session lives.
        driver = d.get();
        session = std::make_unique<WorkspaceSession>(*auth, std::move(d), clock);
        const QUrl b = base();
        session->setAttachUrl([b](const QString& id) {
            QUrl url = b;
            // The attach endpoint is a WebSocket on the same host and port as the HTTP base, so
            // the scheme changes along with the path.
            url.setScheme("ws");
            url.setPath("/workspaces/" + id + "/attach");
            return url;
        });
        session->setHealthProbe([](std::function<void(bool)> done) { done(false); });
    }
    void TearDown() override {
        // The pane holds a plain pointer to the session, so it has to go first.
        pane.reset();
        session.reset();
        DevServerFixture::TearDown();
    }
    void makePane() {
        pane = std::make_unique<TerminalPane>(session.get(), Palette::light(), clock);
        pane->resize(600, 360);
        pane->show();
    }

    // Declared before the objects that use it, so it is destroyed after them; the session likewise
    // comes after the auth it refers to.
    test::ManualClock clock;
    std::unique_ptr<test::FakeAttachAuth> auth;
    test::FakeEncryptionDriver* driver = nullptr;
    std::unique_ptr<WorkspaceSession> session;
    std::unique_ptr<TerminalPane> pane;
};

TEST_F(TerminalPaneTest, OverlayFadesInOnlyAfter180msWhileNothingIsPainted) {
    // The token takes 10 s and the test advances 180 ms in all, so the session cannot get past
    // connecting.
    auth->refreshDelay = 10s;  // stays connecting
    session->open(AttachTarget{"ws1", false, false, {}});
    makePane();
    // Present and shown are separate states: the overlay is there from the start but stays unseen
    // until the delay is over. At 179 ms it is still hidden, at 180 ms it shows.
    EXPECT_TRUE(pane->overlayPresent());
    EXPECT_FALSE(pane->overlayShown());
    clock.advance(179ms);
    EXPECT_FALSE(pane->overlayShown());
    clock.advance(1ms);
    EXPECT_TRUE(pane->overlayShown());
    const auto p = TerminalPanePresentation::of(*session);
    EXPECT_EQ(p.title, "Connecting to the agent");
    EXPECT_EQ(p.subtitle, "Your session kept running while you were away.");
    // Output through the driver paints the terminal without a connection, and that alone removes
    // the overlay.
    driver->writeOutput("$ ");
    EXPECT_FALSE(pane->overlayPresent());
}

TEST_F(TerminalPaneTest, OutputWithin180msNeverShowsTheOverlay) {
    auth->refreshDelay = 10s;
    // The second field is true here and false in the test above, and the overlay's wording changes
    // with it.
    session->open(AttachTarget{"ws1", true, false, {}});
    makePane();
    EXPECT_EQ(TerminalPanePresentation::of(*session).title, "Opening the encrypted channel");
    EXPECT_EQ(TerminalPanePresentation::of(*session).subtitle,
              "Keys are exchanged with the agent — nobody in between can read this.");
    clock.advance(100ms);
    driver->writeOutput("hello");
    // Takes the clock to 600 ms, well past the 180 ms delay, so a fade-in timer left running would
    // have fired.
    clock.advance(500ms);
    EXPECT_FALSE(pane->overlayPresent());
    EXPECT_FALSE(pane->overlayShown());
}

TEST_F(TerminalPaneTest, LiveSessionPaintsTheTerminalAndShowsRefusalsOnTop) {
    makePane();
    session->open(AttachTarget{"ws1", false, false, {}});
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == SessionKind::ready; }));
    EXPECT_EQ(TerminalPanePresentation::of(*session).title, "Restoring your session");
    // The shell has to do the sum: the typed text holds "20+3", so "pane-23" can come from the
    // command's output but not from the echo of the keys.
    QTest::keyClicks(pane->terminalView(), "echo pane-$((20+3))");
    QTest::keyClick(pane->terminalView(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] {
        const auto& e = pane->terminalView()->emulator();
        return e.screenText().contains("pane-23");
    }));
    EXPECT_FALSE(pane->overlayPresent());

    // An error while the session is live appears as a strip over the terminal, which keeps its
    // contents.
    server->area<dev::AttachArea>().sendError("ws1", "forbidden_role", "only admins");
    ASSERT_TRUE(test::spinUntil([&] { return pane->errorStripPresent(); }));
    auto* strip = pane->findChild<QWidget*>("terminalErrorStrip");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->accessibleName(), "The agent refused this: forbidden_role: only admins");
    // Clicks and selections must pass through the strip to the terminal beneath it.
    EXPECT_TRUE(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(TerminalPaneTest, ThePaneIsAViewOfTheSessionsTerminalAndTheScreenOutlivesIt) {
    driver->writeOutput("kept before any pane\r\n");
    // Weak, so that the test does not keep the terminal alive itself; otherwise the expiry check
    // after teardown could not pass.
    std::weak_ptr<TerminalBuffer> buffer = session->terminal();
    makePane();
    QPointer<TerminalView> first = pane->terminalView();
    ASSERT_NE(first, nullptr);
    // Compares addresses: the view must use the session's own emulator, not a copy with the same
    // text.
    EXPECT_EQ(&first->emulator(), &session->terminal()->emulator());
    // Written output waits in a queue, so it is drained before the screen is read.
    first->emulator().drainQueue();
    EXPECT_TRUE(first->emulator().screenText().contains("kept before any pane"));
    pane.reset();  // a tab switch: the view goes, the screen stays with the session
    EXPECT_TRUE(first.isNull());
    driver->writeOutput("written while no pane shows it\r\n");
    makePane();
    EXPECT_EQ(session->terminal(), buffer.lock());
    // This reference belongs to the current terminal and dangles after the teardown below, so the
    // last checks fetch the emulator again.
    TerminalEmulator& emulator = pane->terminalView()->emulator();
    emulator.drainQueue();
    // Exactly one copy: attaching a second view must not replay the earlier output onto the
    // screen.
    EXPECT_EQ(emulator.screenText().count("kept before any pane"), 1);
    EXPECT_TRUE(emulator.screenText().contains("written while no pane shows it"));
    // Typing in the new view reaches the session's socket through the terminal.
    session->open(AttachTarget{"ws1", false, false, {}});
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == SessionKind::ready; }));
    QTest::keyClicks(pane->terminalView(), "echo typed-$((30+4))");
    QTest::keyClick(pane->terminalView(), Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return emulator.screenText().contains("typed-34"); }));

    session->teardown();  // a new, empty terminal after teardown, and a new view of it
    EXPECT_NE(session->terminal(), nullptr);
    EXPECT_TRUE(buffer.expired());
    ASSERT_NE(pane->terminalView(), nullptr);
    EXPECT_EQ(&pane->terminalView()->emulator(), &session->terminal()->emulator());
    EXPECT_FALSE(pane->terminalView()->emulator().screenText().contains("kept"));
}

TEST_F(TerminalPaneTest, ActivatedLinksOpenThroughExternalLinks) {
    makePane();
    QList<QUrl> opened;
    // The handler is shared by the whole process and refers to a local list, so it has to be
    // cleared before the test returns.
    ExternalLinks::setHandler([&](const QUrl& u) { opened << u; });
    Q_EMIT pane->terminalView()->linkActivated(QUrl("https://example.com/a"));
    Q_EMIT pane->terminalView()->linkActivated(QUrl("file:///etc/passwd"));
    ExternalLinks::setHandler({});
    // The https link arrives and the file link is dropped, although the view emitted both.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/a")});
}

// The right-click menu: Copy (with a selection), Paste, Select all, Clear scrollback (with
// a history), opened by the view's request and acting on the view.
TEST_F(TerminalPaneTest, TheContextMenuCopiesPastesSelectsAndClearsTheScrollback) {
    makePane();
    TerminalView* view = pane->terminalView();
    ASSERT_NE(view, nullptr);
    TerminalEmulator& emulator = view->emulator();
    QByteArray lines;
    // One hundred lines are more than a pane 360 pixels high can show, so the first ones move into
    // the history.
    for (int i = 0; i < 100; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    emulator.write(lines);
    auto action = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    // A fresh menu is made after every change of state below, since the selection and the history
    // decide which actions are enabled.
    QMenu* menu = pane->makeContextMenu();
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, QStringList({"Copy", "Paste", "Select all", "Clear scrollback"}));
    EXPECT_FALSE(action(menu, "Copy")->isEnabled());
    EXPECT_EQ(action(menu, "Copy")->shortcut(), QKeySequence("Ctrl+Shift+C"));
    action(menu, "Select all")->trigger();
    EXPECT_TRUE(view->hasSelection());

    menu = pane->makeContextMenu();
    ASSERT_TRUE(action(menu, "Copy")->isEnabled());
    action(menu, "Copy")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("line 0\nline 1\n"));

    // Replaces what Copy has just put on the clipboard, so the bytes seen below can come from this
    // text alone.
    QGuiApplication::clipboard()->setText("pasted");
    // Watches what the terminal sends towards the session. The paste must arrive as one signal
    // with the whole text, not as one per character.
    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);
    menu = pane->makeContextMenu();
    action(menu, "Paste")->trigger();
    ASSERT_EQ(typed.count(), 1);
    EXPECT_EQ(typed.at(0).at(0).toByteArray(), QByteArray("pasted"));

    // Scrolls back first, so that clearing has an offset to reset; with the history gone, an
    // offset of 10 would point at nothing.
    view->scrollBy(10);
    ASSERT_GT(emulator.historySize(), 0);
    menu = pane->makeContextMenu();
    action(menu, "Clear scrollback")->trigger();
    EXPECT_EQ(emulator.historySize(), 0);
    EXPECT_EQ(view->scrollOffset(), 0);
    // The visible screen is not part of the scrollback and must survive the clearing.
    EXPECT_TRUE(emulator.screenText().contains("line 99"));
    // The last action is Clear scrollback, which is disabled once the history is empty.
    EXPECT_FALSE(pane->makeContextMenu()->actions().last()->isEnabled());

    // The view's request opens the menu where the person clicked.
    delete pane->findChild<QMenu*>("terminalContextMenu");
    Q_EMIT view->contextMenuRequested(view->mapToGlobal(QPoint(20, 20)));
    auto* shown = pane->findChild<QMenu*>("terminalContextMenu");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    shown->close();
}

TEST_F(TerminalPaneTest, PinnedThemeDecidesTheTerminalColoursAndTheTableInstallsOnce) {
    makePane();
    TerminalBuffer& buffer = *session->terminal();
    EXPECT_EQ(buffer.installedIsDark(), false);  // built-in light theme, no pin
    // A baseline: the checks below compare against it, so they do not depend on how many installs
    // it took to get here.
    const int installs = buffer.tableInstalls();
    pane->setPalette(Palette::light());  // same darkness: no new table
    EXPECT_EQ(buffer.tableInstalls(), installs);
    pane.reset();
    makePane();  // a new pane over the same terminal keeps its table
    EXPECT_EQ(buffer.tableInstalls(), installs);
    pane->setPinnedTheme(QString("dark"));
    EXPECT_EQ(buffer.installedIsDark(), true);
    // One more than the baseline: the pin changes the darkness from light to dark, which calls for
    // exactly one new table.
    EXPECT_EQ(buffer.tableInstalls(), installs + 1);
    EXPECT_EQ(pane->terminalView()->emulator().colors().background, Palette::dark().bgSoft.rgb());
    EXPECT_EQ(pane->terminalView()->emulator().colors().ansi[1], qRgb(0xF1, 0x4C, 0x4C));
}

TEST_F(TerminalPaneTest, PaneVisibilityDrivesTheHeartbeat) {
    makePane();
    session->open(AttachTarget{"ws1", false, false, {}});
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == SessionKind::ready; }));
    EXPECT_TRUE(session->hasHeartbeat());
    pane->hide();
    // After hiding, the heartbeat is checked 250 ms later on the manual clock; after showing, it
    // must be back at once, with no time passed.
    clock.advance(250ms);
    EXPECT_FALSE(session->hasHeartbeat());
    EXPECT_EQ(session->health(), WorkspaceSession::Health::paused);
    pane->show();
    EXPECT_TRUE(session->hasHeartbeat());
}

}  // namespace
}  // namespace varnu
