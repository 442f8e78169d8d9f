/*
 * Sends real key presses to a focused terminal in an active window and checks that the Session
 * menu's shortcuts win over the terminal, while plain Ctrl keys still reach the shell. The menu
 * asks a callback for the focused workspace, and the tests change the answer by setting `focused`.
 * Commands are seen as a pending confirmation or a refusal in the model, and whatever the terminal
 * lets through is seen as bytes leaving the emulator.
 */
#include "features/session_controls/ui/SessionCommandsMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "core/features/session_controls/SessionFixtures.h"
#include "platform/TerminalEmulator.h"
#include "platform/ui/TerminalView.h"
#include "support/FakeSessionCommandCalls.h"
#include "support/SessionControlsFixture.h"

namespace varnu {
namespace {

using C = SessionCommand;
using O = SessionCommandOrigin;

// A main window with the Session menu in its menu bar and a focused terminal as its
// content, like a workspace page.
class SessionCommandsMenuTest : public test::SessionControlsFixture<> {
protected:
    void SetUp() override {
        view = new TerminalView(emulator, clock, &window);
        window.setCentralWidget(view);
        // The callback reads `focused` each time it is called, so a test can set the target after
        // the menu has been built.
        menu = new SessionCommandsMenu([this] { return focused; }, clock, &window);
        window.menuBar()->addMenu(menu);
        window.resize(640, 400);
        window.show();
        // Qt matches window shortcuts against the active window, so a key sent before activation
        // could miss them. Hence the wait at the end of the setup.
        QApplication::setActiveWindow(&window);
        view->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    SessionCommandTarget target() {
        return SessionControlsFixture::target(WorkspaceStatus::running, O::pane);
    }
    std::optional<SessionCommandTarget> focused;
    // The emulator and `focused` are declared before the window so that they outlive it: the
    // window's destructor deletes the terminal view, which was built on the emulator.
    TerminalEmulator emulator{24, 80};
    QMainWindow window;
    TerminalView* view = nullptr;
    SessionCommandsMenu* menu = nullptr;
};

TEST_F(SessionCommandsMenuTest, EachShortcutFiresItsCommandWhileTheTerminalHasFocus) {
    focused = target();
    // Records what the terminal would send to the shell. It has to be attached before the first
    // key to prove that no command key leaked.
    QSignalSpy typed(&emulator, &TerminalEmulator::bytesOut);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        C command;
    };
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Case cases[] = {
        {Qt::Key_R, ctrlShift, C::restart},
        {Qt::Key_X, ctrlShift, C::terminate},
        {Qt::Key_Backspace, ctrlShift | Qt::AltModifier, C::kill},
    };
    for (const Case& c : cases) {
        // Clears the previous case's confirmation; otherwise a dead shortcut could pass on what
        // the last one left behind.
        model.cancelConfirmation();
        QTest::keyClick(view, c.key, c.mods);
        ASSERT_TRUE(model.confirmation()) << rawValue(c.command).toStdString();
        EXPECT_EQ(model.confirmation()->command, c.command);
    }
    // Delete on a live workspace is refused, and the page hears why.
    model.cancelConfirmation();
    // Differs from Kill's keys only by the missing Alt, so this also shows that the two are kept
    // apart.
    QTest::keyClick(view, Qt::Key_Backspace, ctrlShift);
    EXPECT_FALSE(model.confirmation());
    ASSERT_TRUE(model.outcome("w1", O::pane));
    EXPECT_TRUE(model.outcome("w1", O::pane)->text.contains("plain delete is refused"));
    EXPECT_EQ(typed.count(), 0) << "a command's keys reached the shell";

    // The shell keeps its own Ctrl keys.
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_K, Qt::ControlModifier);
    QByteArray bytes;
    for (const QList<QVariant>& args : typed)
        bytes += args.at(0).toByteArray();
    // A Ctrl+letter key sends the letter's place in the alphabet: C is 3 (0x03), R is 18 (0x12)
    // and K is 11 (0x0b).
    EXPECT_EQ(bytes, QByteArray("\x03\x12\x0b"));
    EXPECT_EQ(calls->sent.size(), 0);
}

TEST_F(SessionCommandsMenuTest, ShowsTheFocusedWorkspacesItemsWithTheirKeys) {
    menu->rebuild();
    // With no focused workspace the menu holds one disabled line in place of the commands.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), SessionCommandsMenu::kNoWorkspace);
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    // No target: the keys do nothing.
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(model.confirmation());

    focused = target();
    // The items are a snapshot from the last rebuild, so a new target needs another one before
    // they are read.
    menu->rebuild();
    QStringList keys;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            keys << a->text() + QLatin1Char('=') + a->shortcut().toString();
    // toString() gives the portable form, with untranslated names and modifiers in a fixed order.
    // An item without a key leaves nothing after the "=".
    EXPECT_EQ(keys, (QStringList{"Rename…=", "Notify me=", "Resume=", "Restart=Ctrl+Shift+R",
                                 "Stop=Ctrl+Shift+X", "Kill=Ctrl+Alt+Shift+Backspace",
                                 "Delete=Ctrl+Shift+Backspace"}));
    // The items show the keys without binding them a second time: one press, one request.
    QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    // When two enabled shortcuts match the same key, Qt reports the press as ambiguous and
    // triggers neither, so a second binding would leave no confirmation here.
    ASSERT_TRUE(model.confirmation()) << "the menu's items made the keys ambiguous";
    EXPECT_EQ(model.confirmation()->command, C::restart);
}

}  // namespace
}  // namespace varnu
