/*
 * Drives the new-workspace widgets with simulated clicks and keys, and checks what they show and
 * report back. The agent tiles are tested alone, through the state set on them and their click
 * callback. The command-line options panel sits on a real model whose change signal refreshes it,
 * and the folder picker reads listings from a fake. Those listings arrive only when the manual
 * clock is advanced, so picker steps go in order: act, advance the clock, settle, then look up
 * widgets again.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "design/ui/VarnuField.h"
#include "features/new_workspace/NewWorkspaceModel.h"
#include "features/new_workspace/ui/NWCliAgentTiles.h"
#include "features/new_workspace/ui/NewWorkspaceCLIOptions.h"
#include "features/new_workspace/ui/NewWorkspaceControls.h"
#include "features/new_workspace/ui/NewWorkspaceFolderPicker.h"
#include "support/FakeNewWorkspaceCalls.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

// processEvents alone does not carry out deleteLater, so pending deletions are flushed first.
// Without that, findChild could still return widgets that have already been replaced.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST(NWCliAgentTiles, ColumnsFollowTheWidth) {
    // The widths sit on both sides of a step. They agree with tiles at least 104 wide and 8 apart:
    // 2 * 104 + 8 = 216 and 5 * 104 + 4 * 8 = 552. A width of 100, too narrow for one such tile,
    // still gives one column rather than none.
    for (const auto& [width, columns] :
         std::vector<std::pair<int, int>>{{100, 1}, {215, 1}, {216, 2}, {551, 4}, {552, 5}})
        EXPECT_EQ(NWCliAgentTiles::columnsFor(width), columns) << width;
}

TEST(NWCliAgentTiles, MissingAgentsAreDimmedAndNeverLookChosen) {
    std::vector<CLIAgent> clicks;
    NWCliAgentTiles tiles([&](CLIAgent a) { clicks.push_back(a); });
    tiles.resize(560, 200);
    tiles.show();
    // codex is both the chosen agent and the one the predicate reports missing, so the checks
    // below show that missing wins over chosen.
    tiles.setState(
        CLIAgent::codex, [](CLIAgent a) { return a == CLIAgent::codex; }, true);
    QAbstractButton* codex = tiles.tile(CLIAgent::codex);
    EXPECT_FALSE(codex->isEnabled());
    EXPECT_EQ(codex->toolTip(), "codex not found on this host");
    EXPECT_EQ(codex->accessibleName(), "codex, not found on this host");
    EXPECT_TRUE(codex->accessibleDescription().isEmpty());  // not selected
    QTest::mouseClick(codex, Qt::LeftButton);
    EXPECT_TRUE(clicks.empty());

    // An empty predicate means no agent is missing. Clicking the tile that is already chosen
    // reports again each time, so whoever receives the clicks must accept repeats.
    tiles.setState(CLIAgent::gemini, {}, true);
    QTest::mouseClick(tiles.tile(CLIAgent::gemini), Qt::LeftButton);
    QTest::mouseClick(tiles.tile(CLIAgent::gemini), Qt::LeftButton);
    EXPECT_EQ(clicks, std::vector<CLIAgent>({CLIAgent::gemini, CLIAgent::gemini}));
    EXPECT_EQ(tiles.tile(CLIAgent::cursor)->toolTip(), "cursor-agent");

    // The last argument switches the tiles off as a whole: claudeCode is not missing, yet its
    // click leaves the count at two.
    tiles.setState(CLIAgent::gemini, {}, false);
    QTest::mouseClick(tiles.tile(CLIAgent::claudeCode), Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 2u);
}

// Members are built in declaration order, each from the one before, and destroyed in reverse, so
// the panel goes before the model it refers to. Keep that order when adding fields.
class CLIOptionsTest : public ::testing::Test {
protected:
    CLIOptionsTest()
        : calls(std::make_shared<test::FakeNewWorkspaceCalls>(clock)), model(calls), panel(model) {
        QObject::connect(&model, &NewWorkspaceModel::changed, &panel,
                         &NewWorkspaceCLIOptions::refresh);
        panel.resize(520, 700);
        panel.show();
    }
    QString preview() { return panel.findChild<QLabel*>("commandPreview")->text(); }

    test::ManualClock clock;
    std::shared_ptr<test::FakeNewWorkspaceCalls> calls;
    NewWorkspaceModel model;
    NewWorkspaceCLIOptions panel;
};

TEST_F(CLIOptionsTest, OpensOnceAndFollowsTheAgent) {
    auto* show = panel.findChild<QAbstractButton*>("showCliOptions");
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isVisible());
    // Flag rows do not exist until the options are opened, so this lookup finds nothing rather
    // than a hidden widget.
    EXPECT_EQ(panel.findChild<QWidget*>("flag--model"), nullptr);
    show->click();
    settle();
    EXPECT_FALSE(show->isVisible());
    EXPECT_EQ(preview(), "claude");

    auto* modelBox = panel.findChild<QAbstractButton*>("flagOn--model");
    auto* value = panel.findChild<VarnuField*>("flagValue--model");
    ASSERT_TRUE(modelBox && value);
    EXPECT_FALSE(value->isEditable());  // until its box is on
    modelBox->click();
    EXPECT_TRUE(value->isEditable());
    QTest::keyClicks(value->lineEdit(), "opus");
    EXPECT_EQ(preview(), "claude --model opus");

    auto* mode = panel.findChild<NWMenuField*>("flagChoice--permission-mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(mode->isEnabled());
    // The disabled menu already shows a value, but the command gains the flag only once its box is
    // ticked.
    EXPECT_EQ(mode->text(), "default");
    panel.findChild<QAbstractButton*>("flagOn--permission-mode")->click();
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_EQ(preview(), "claude --model opus --permission-mode default");

    // The stub agent has no model flag and previews as a dash. Switching back must restore both
    // the typed model and the ticked mode, so choices outlive the rows that showed them.
    model.setCliAgent(CLIAgent::stub);
    settle();
    EXPECT_EQ(panel.findChild<QWidget*>("flag--model"), nullptr);
    EXPECT_EQ(preview(), QString::fromUtf8("\u2014"));
    model.setCliAgent(CLIAgent::claudeCode);
    settle();
    EXPECT_EQ(preview(), "claude --model opus --permission-mode default");
}

TEST(NewWorkspaceFolderPickerView, ReturnPicksOnlyAListedFolderAndCreateNeedsAName) {
    test::ManualClock clock;
    auto calls = std::make_shared<test::FakeNewWorkspaceCalls>(clock);
    FSBrowseResponse home;
    home.path = "/home/u";
    home.parent = "/home";
    home.homeDir = "/home/u";
    home.roots = {"/srv"};
    FSEntry locked;
    locked.name = "locked";
    locked.isDir = true;
    locked.writable = false;
    home.entries = {locked};
    home.isEmpty = false;
    calls->folders.insert("", home);
    std::vector<PickedFolder> picked;
    int cancelled = 0;
    NewWorkspaceFolderPicker picker(
        std::make_unique<FolderPickerModel>(
            calls, FolderPickerModel::Input{"h1", "devbox", {}, std::nullopt, false}),
        [&](const PickedFolder& f) { picked.push_back(f); }, [&] { ++cancelled; });
    picker.show();
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_TRUE(picked.empty());  // nothing listed yet
    // Moving the clock lets the fake's listing arrive, and settling lets the picker build its
    // rows.
    clock.advance(std::chrono::seconds(5));
    settle();
    EXPECT_NE(picker.findChild<QWidget*>("root:/srv"), nullptr);  // two roots: chips show
    auto* row = picker.findChild<QAbstractButton*>("entry:locked");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isEnabled());
    EXPECT_FALSE(row->toolTip().isEmpty());  // the read-only warning

    picker.findChild<QAbstractButton*>("newFolderToggle")->click();
    settle();
    auto* create = picker.findChild<QAbstractButton*>("createFolder");
    QTest::keyClicks(picker.findChild<VarnuField*>("newFolderName")->lineEdit(), "   ");
    EXPECT_FALSE(create->isEnabled());
    // keyClicks adds to the three spaces already typed, so the field now holds leading blanks and
    // an inner space, and that counts as a name.
    QTest::keyClicks(picker.findChild<VarnuField*>("newFolderName")->lineEdit(), "a b");
    EXPECT_TRUE(create->isEnabled());

    // Focus leaves the name field before Return is sent to the sheet. The pick is the folder being
    // listed, /home/u, not its locked entry or the name typed above.
    picker.setFocus();
    QTest::keyClick(&picker, Qt::Key_Return);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], PickedFolder({"/home/u", false, false, std::nullopt}));
    picker.findChild<QAbstractButton*>("pickerCancel")->click();
    EXPECT_EQ(cancelled, 1);
}

// Keyboard only: the listing takes focus when it arrives, and opening a folder with Space
// leaves focus in the new listing rather than back on the sheet's close button.
TEST(NewWorkspaceFolderPickerView, FocusStaysInTheListingAsFoldersOpen) {
    test::ManualClock clock;
    auto calls = std::make_shared<test::FakeNewWorkspaceCalls>(clock);
    const auto folder = [](QString path, std::optional<QString> parent, QStringList dirs) {
        FSBrowseResponse r;
        r.path = path;
        r.parent = parent;
        r.homeDir = "/home/u";
        r.roots = {"/home/u"};
        for (const QString& name : dirs) {
            FSEntry e;
            e.name = name;
            e.isDir = true;
            r.entries.push_back(e);
        }
        r.isEmpty = dirs.isEmpty();
        return r;
    };
    // The names are given out of order on purpose of the check below: notes must come first
    // although projects is listed first.
    calls->folders.insert("", folder("/home/u", "/home", {"projects", "notes"}));
    calls->folders.insert("/home/u/notes", folder("/home/u/notes", "/home/u", {"inbox"}));
    calls->folders.insert("/home/u/notes/inbox",
                          folder("/home/u/notes/inbox", "/home/u/notes", {"today"}));
    std::vector<PickedFolder> picked;
    NewWorkspaceFolderPicker picker(
        std::make_unique<FolderPickerModel>(
            calls, FolderPickerModel::Input{"h1", "devbox", {}, std::nullopt, false}),
        [&](const PickedFolder& f) { picked.push_back(f); }, [] {});
    picker.show();
    picker.activateWindow();
    // focusWidget returns null while no window of the application is active, so the focus checks
    // below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    clock.advance(std::chrono::seconds(5));
    settle();
    // Sorted by name, below "..": the first folder has focus.
    auto* first = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), "entry:notes");

    QTest::keyClick(first, Qt::Key_Space);
    clock.advance(std::chrono::seconds(5));
    settle();
    // Focus is read again after each step because the row that was pressed belongs to the previous
    // listing and may be deleted by now.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "entry:inbox");
    // Return on a folder opens it too: it never chooses the folder around it.
    QTest::keyClick(focus, Qt::Key_Return);
    clock.advance(std::chrono::seconds(5));
    settle();
    EXPECT_TRUE(picked.empty());
    focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "entry:today");
    // Rows made after the buttons still come before them in the tab order, as they are seen.
    QTest::keyClick(focus, Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "newFolderToggle");
}

}  // namespace
}  // namespace varnu
