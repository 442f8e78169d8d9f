// The upload views over a real queue: files dropped on a terminal pane arrive byte-identical
// in the devserver's workspace folder; the drop card while a drag hovers (and its blocked
// look); the tray's rows and controls; the attach control's menu, read-out and blocked state.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "UploadViewsFixture.h"
#include "attach/APIClientAttachAuth.h"
#include "design/Theme.h"
#include "design/ui/ThemedLabel.h"
#include "devserver/Sandbox.h"
#include "devserver/UploadArea.h"
#include "features/files/FilesCalls.h"
#include "features/uploads/HostFileBrowserModel.h"
#include "features/uploads/UploadAttachSocket.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadText.h"
#include "features/uploads/ui/AttachFilesControl.h"
#include "features/uploads/ui/FileDropTarget.h"
#include "features/uploads/ui/HostFileBrowser.h"
#include "features/uploads/ui/UploadControls.h"
#include "features/uploads/ui/UploadFileList.h"
#include "features/uploads/ui/UploadTray.h"
#include "features/uploads/ui/UploadedFilesSheet.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using UploadKind = UploadItem::Phase::Kind;

// Plays a person's drops, clicks and key presses into the upload views and checks both what the
// widgets show and what lands in the server's folder. Tests wait in two steps: spinUntil until the
// queue, sheet or browser has reached a state, then a pass through the event loop so that the
// widgets catch up. The sheet and the host browser paint their rows inside one list widget, so
// their buttons are reached by row and index instead of being found as child widgets. Text meant
// for the terminal is caught by a replaced insertIntoTerminal, and a counter in the close callback
// shows whether a view asked to be closed.
class UploadViewsTest : public UploadViewsFixture {};

TEST_F(UploadViewsTest, DroppedFilesArriveByteIdentical) {
    // While the drag hovers, the card says where files go; leaving takes it away.
    const QUrl a = file("a.txt", "alpha");
    QMimeData mime;
    mime.setUrls({a});
    // The enter and the leave are sent by hand instead of through drag(), because the card has to
    // be looked at between the two events.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pane, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(target->targeted());
    EXPECT_EQ(overlayText("uploadDropTitle"), "Drop to attach");
    QDragLeaveEvent leave;
    QApplication::sendEvent(&pane, &leave);
    EXPECT_FALSE(target->targeted());

    // A web link alone is refused; with files, only the files are queued, in order.
    EXPECT_FALSE(drag({QUrl("https://example.com/page")}));
    // Left uninitialized because the loop writes every byte. As 7 is odd, i * 7 cut to a char runs
    // through all 256 byte values before it repeats, so zeros, line ends and bytes above 127 are
    // all in the file.
    QByteArray big(40000, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    // Four URLs go in and three items come out, the web link dropped from the middle without
    // disturbing the order. The last file gives its length of 3 explicitly: its first byte is a
    // zero, and a length taken from the literal as a C string would be 0.
    ASSERT_TRUE(drag({file("b b.bin", big), QUrl("https://example.com/x"), a,
                      file("c.txt", QByteArray("\0\1\2", 3))}));
    EXPECT_FALSE(target->targeted());
    ASSERT_EQ(queue->items().size(), 3u);
    EXPECT_EQ(queue->items()[0].name, "b b.bin");
    EXPECT_EQ(queue->items()[1].name, "a.txt");
    ASSERT_TRUE(finish());
    for (const UploadItem& item : queue->items())
        EXPECT_EQ(item.phase.kind, UploadKind::done) << item.name.toStdString();
    EXPECT_EQ(landed("b b.bin"), big);
    EXPECT_EQ(landed("a.txt"), "alpha");
    EXPECT_EQ(landed("c.txt"), QByteArray("\0\1\2", 3));
}

TEST_F(UploadViewsTest, ABlockedWorkspaceShowsWhyAndRefusesTheDrop) {
    workspace.status = WorkspaceStatus::completed;
    // The drop target was installed while the workspace was still running, so the blocked card
    // proves that it follows the queue's present state and not the one it started with.
    queue->setWorkspace(workspace);
    const QUrl a = file("a.txt", "alpha");
    QMimeData mime;
    mime.setUrls({a});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&pane, &enter);
    EXPECT_EQ(overlayText("uploadDropTitle"), "Can't attach here");
    EXPECT_EQ(overlayText("uploadDropExplanation"), UploadFailure::notLive(false).message());
    // False could come from the enter or from the drop; the empty queue checked next is what shows
    // that no file slipped in.
    EXPECT_FALSE(drag({a}));
    EXPECT_TRUE(queue->items().empty());
}

TEST_F(UploadViewsTest, TrayRowsAndTheirControls) {
    UploadTray tray(*queue, &pane);
    EXPECT_FALSE(tray.isVisibleTo(&pane));
    // With the acks held, a.txt sends its one byte and then stays in finishing, a state that
    // otherwise passes too quickly to inspect. The folder is turned down meanwhile, so the tray
    // has one active row and one that can only be dismissed, and the title counts just the active
    // one.
    server->area<dev::UploadArea>().holdAcks = true;
    QDir(local.path()).mkdir("folder");
    queue->enqueue({file("a.txt", "a"), QUrl::fromLocalFile(local.filePath("folder"))});
    ASSERT_TRUE(
        test::spinUntil([&] { return queue->items()[0].phase.kind == UploadKind::finishing; }));
    // The spin ends the moment the queue changes; what the tray still has waiting in the event
    // loop must run before its labels are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(tray.isVisibleTo(&pane));
    auto* title = tray.findChild<ThemedLabel*>("uploadTrayTitle");
    EXPECT_EQ(title->text(), "Attaching 1 file");
    auto rows = tray.findChildren<QWidget*>("uploadRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->findChild<ThemedLabel*>("uploadRowStatus")->text(),
              "Sent — waiting for the host to write it");
    // A folder can't be sent: Dismiss alone, no "Try again".
    EXPECT_FALSE(rows[1]->findChild<QAbstractButton*>("uploadRowRetry")->isVisibleTo(rows[1]));
    // isVisibleTo(row) asks whether the button would show if its row did, so the answer does not
    // depend on how far the list is scrolled.
    EXPECT_TRUE(rows[1]->findChild<QAbstractButton*>("uploadRowDismiss")->isVisibleTo(rows[1]));
    EXPECT_TRUE(tray.findChild<QAbstractButton*>("uploadTrayClear")->isVisibleTo(&tray));

    // Cancel while waiting for the host: cancelled late, shown in the quiet colour, and
    // "Try again" sends it anew.
    QTest::mouseClick(rows[0]->findChild<QAbstractButton*>("uploadRowCancel"), Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return queue->activeCount() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(title->text(), "Attachments");
    // Found again after each change, so the test does not rely on the tray keeping the same row
    // widgets.
    rows = tray.findChildren<QWidget*>("uploadRow");
    auto* status = rows[0]->findChild<ThemedLabel*>("uploadRowStatus");
    EXPECT_EQ(status->text(), UploadFailure::cancelledLate().message());
    EXPECT_EQ(status->role(), Role::TextMid);
    // Must come before the retry: with the acks still held the second attempt would stop in
    // finishing as well, and finish() would run into its 30 second limit.
    server->area<dev::UploadArea>().holdAcks = false;
    QTest::mouseClick(rows[0]->findChild<QAbstractButton*>("uploadRowRetry"), Qt::LeftButton);
    ASSERT_TRUE(finish());
    EXPECT_EQ(queue->items()[0].phase.kind, UploadKind::done);
    QCoreApplication::processEvents();
    rows = tray.findChildren<QWidget*>("uploadRow");
    EXPECT_EQ(rows[0]->findChild<ThemedLabel*>("uploadRowStatus")->role(), Role::Success);

    // Dismiss one, then Clear the rest: the tray goes.
    QTest::mouseClick(rows[1]->findChild<QAbstractButton*>("uploadRowDismiss"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(tray.findChildren<QWidget*>("uploadRow").size(), 1);
    // The row left is the finished a.txt, so Clear is tried on an upload that succeeded, after
    // Dismiss was tried on the folder that was refused.
    QTest::mouseClick(tray.findChild<QAbstractButton*>("uploadTrayClear"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray.isVisibleTo(&pane));
}

TEST_F(UploadViewsTest, AttachControlMenuProgressAndBlocker) {
    AttachFilesControl control(*queue, {}, {}, &pane);
    QList<QUrl> picked{file("picked.txt", "picked")};
    // Takes the place of the picking step, so the menu's first action queues a known file at once
    // and no dialog waits for an answer.
    control.pickFiles = [&] { queue->enqueue(picked); };
    auto* clip = control.findChild<QAbstractButton*>("attachFilesButton");
    EXPECT_TRUE(clip->isEnabled());
    // The menu is never popped up, which would block in its own loop; the test reads and triggers
    // its actions directly and deletes it itself.
    QMenu* menu = control.buildMenu();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts.last(),
              "Files land in .varnu/uploads/ inside this worktree — deleting the "
              "workspace deletes them too.");
    menu->actions().first()->trigger();
    // trigger() runs the action before it returns, so the file is already queued when the menu
    // goes.
    delete menu;
    QCoreApplication::processEvents();
    // While it runs, the read-out replaces the paperclip.
    auto* readout = control.findChild<QWidget*>("attachFilesProgress");
    EXPECT_TRUE(readout->isVisibleTo(&control));
    EXPECT_EQ(readout->toolTip(), "Attaching 1 file");
    ASSERT_TRUE(finish());
    EXPECT_EQ(landed("picked.txt"), "picked");
    EXPECT_TRUE(clip->isVisibleTo(&control));

    // Only the person's agent status changes here while the workspace keeps running, so the
    // control must block on either of the two.
    queue->setYouAre(YouAre{"demo", 1000, "pending"});
    EXPECT_FALSE(clip->isEnabled());
    EXPECT_EQ(clip->toolTip(), UploadFailure::noAgentUser(true).message());
}

// A click on a painted row's button of the sheet's list, as a person makes it.
void clickButton(UploadFileList* list, int row, int button) {
    // The buttons are painted, so the click goes to the list itself at the centre of the part's
    // rectangle, in the list's own coordinates. The index is not checked: the row must have that
    // many parts at the moment of the call.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->partsOf(row)[button].rect.center());
}
// Texts in the order clickButton counts them, read from the row's data and not from what is
// painted. The row must exist.
QStringList buttonsOf(const UploadFileList* list, int row) {
    QStringList texts;
    for (const UploadFileRow::Button& b : list->rows()[std::size_t(row)].buttons)
        texts << b.text;
    return texts;
}
QStringList notesOf(const UploadFileList* list, int row) {
    QStringList texts;
    for (const UploadFileRow::Note& n : list->rows()[std::size_t(row)].notes)
        texts << n.text;
    return texts;
}

// A host that lists folders from a table, counting what was asked of it.
class FolderTable final : public FilesCalls {
public:
    // Every request is written down, also one for a path the table doesn't hold, which is answered
    // with the home folder. If home has no entry either, the answer is an empty response.
    QCoro::Task<FSBrowseResponse> list(FilesRoute, QString, QString path) override {
        asked << path;
        co_return folders.value(folders.contains(path) ? path : home);
    }
    QCoro::Task<FSFileResponse> read(QString, QString) override { co_return {}; }
    QString home = "/home/demo";
    QHash<QString, FSBrowseResponse> folders;
    QStringList asked;
};

FSBrowseResponse folderOf(const QString& path, int files, const QStringList& dirs = {}) {
    FSBrowseResponse folder;
    folder.path = path;
    folder.parent = "/home";
    folder.homeDir = "/home/demo";
    for (const QString& dir : dirs)
        folder.entries.push_back({dir, true, 0, {}, {}});
    for (int i = 0; i < files; ++i)
        folder.entries.push_back(
            {QStringLiteral("file%1.txt").arg(i, 5, 10, QLatin1Char('0')), false, 100 + i, {}, {}});
    return folder;
}

TEST_F(UploadViewsTest, UploadedFilesListInsertAndDelete) {
    const QString folder =
        dev::sandbox(*server).localPath(dev::Sandbox::uploadsDir(dev::Sandbox::demoProject()));
    QDir().mkpath(folder);
    for (const QString& name : {QString("old.txt"), QString("it's new.txt")}) {
        QFile f(folder + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        f.setFileTime(name == "old.txt" ? QDateTime::currentDateTimeUtc().addDays(-2)
                                        : QDateTime::currentDateTimeUtc(),
                      QFileDevice::FileModificationTime);
    }
    QStringList typed;
    // The text is recorded where the app would type it, so each check sees exactly what one insert
    // sends.
    queue->insertIntoTerminal = [&](const QString& text) { typed << text; };
    int closes = 0;
    UploadedFilesSheet sheet(*queue, [&] { ++closes; });
    sheet.show();
    EXPECT_TRUE(sheet.loading());
    ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
    QCoreApplication::processEvents();
    UploadFileList* list = sheet.list();
    ASSERT_TRUE(list->isVisible() && list->height() > 0);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->rows()[0].name, "it's new.txt");  // newest first
    EXPECT_EQ(buttonsOf(list, 0), (QStringList{"Insert path", "Delete"}));

    clickButton(list, 0, 0);
    // A single quote can't stand inside single quotes, so the quoting closes, adds an escaped
    // quote and opens again: it's becomes it'\''s. The space at the end separates the path from
    // whatever is typed next.
    EXPECT_EQ(typed, QStringList{"'.varnu/uploads/it'\\''s new.txt' "});
    EXPECT_EQ(closes, 1);

    // Delete asks first; "No" takes the question back; "Yes" deletes and reloads.
    clickButton(list, 1, 1);
    EXPECT_EQ(buttonsOf(list, 1), (QStringList{"Yes", "No"}));
    EXPECT_TRUE(notesOf(list, 1).contains("Delete?"));
    // Index 1 was Delete and is No while the question stands, so a second click on the same button
    // takes it back; confirming needs index 0.
    clickButton(list, 1, 1);
    EXPECT_EQ(buttonsOf(list, 1), (QStringList{"Insert path", "Delete"}));
    clickButton(list, 1, 1);
    clickButton(list, 1, 0);
    // Read straight after the click, before the event loop runs again, so the row is caught while
    // the deletion is still under way.
    EXPECT_EQ(buttonsOf(list, 1), (QStringList{"Deleting…", "No"}));
    EXPECT_FALSE(list->rows()[1].buttons[0].enabled);
    ASSERT_TRUE(test::spinUntil([&] { return list->count() == 1; }));
    EXPECT_FALSE(QFile::exists(folder + "/old.txt"));

    // A failed reload keeps the list and says why above it.
    server->failNext("GET", "workspaces/{id}/uploads", 503, "agent_not_connected");
    sheet.reload();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
    EXPECT_EQ(sheet.errorText().value_or(""),
              "The agent is offline — the list lives on that machine.");
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(sheet.findChild<QWidget*>("uploadedFilesStrip")->isVisible());
}

// Names a host sends that are not one plain name: each is listed with the reason, and none is
// ever typed, opened or deleted, by a button or a double click.
TEST_F(UploadViewsTest, HostNamesThatAreNotPlainNamesAreShownButNeverTyped) {
    // Four ways for a name to be more than a name: a climb, an absolute path, a separator inside,
    // and the parent folder itself. fine.txt goes along as the row that must stay usable.
    const QStringList hostile{"../../../etc/passwd", "/root/.ssh/id_ed25519", "a/b.txt", ".."};
    scriptUploads(hostile + QStringList{"fine.txt"});
    QStringList typed;
    queue->insertIntoTerminal = [&](const QString& text) { typed << text; };
    UploadedFilesSheet sheet(*queue, [] {});
    sheet.resize(640, 480);
    sheet.show();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
    QCoreApplication::processEvents();
    int checked = 0;
    UploadFileList* uploaded = sheet.list();
    ASSERT_TRUE(uploaded->isVisible() && uploaded->height() > 0);
    ASSERT_EQ(uploaded->count(), hostile.size() + 1);
    for (int i = 0; i < uploaded->count(); ++i) {
        const UploadFileRow& row = uploaded->rows()[std::size_t(i)];
        EXPECT_TRUE(uploaded->rowRect(i).height() > 0) << row.name.toStdString();
        const bool bad = hostile.contains(row.name);
        // Compared with bad instead of simply expecting no buttons, so the test also fails if
        // fine.txt loses its own. The painted parts are held to the same rule as the row's data.
        EXPECT_EQ(row.buttons.isEmpty(), bad) << row.name.toStdString();
        EXPECT_EQ(uploaded->partsOf(i).isEmpty(), bad);
        if (bad) {
            EXPECT_TRUE(notesOf(uploaded, i).contains("Unusable name"));
            EXPECT_TRUE(row.toolTip.contains("won't open it or build a path from it"));
            ++checked;
        }
    }
    // Guards the loop itself: had the list altered a name, contains() would miss it and its row
    // would skip the checks above.
    EXPECT_EQ(checked, hostile.size());

    class Listing final : public FilesCalls {
    public:
        explicit Listing(FSBrowseResponse r) : answer(std::move(r)) {}
        // Gives the same listing for any path, so the browser always has these rows in front of
        // it.
        QCoro::Task<FSBrowseResponse> list(FilesRoute, QString, QString) override {
            co_return answer;
        }
        QCoro::Task<FSFileResponse> read(QString, QString) override { co_return {}; }
        FSBrowseResponse answer;
    };
    FSBrowseResponse folder;
    folder.path = "/home/demo/project";
    folder.homeDir = "/home/demo";
    for (const QString& name : hostile)
        folder.entries.push_back({name, false, 3, {}, {}});
    // A folder as well, since double-clicking a folder would open it where a file would be typed.
    // It brings the count to five.
    folder.entries.push_back({"../up", true, 0, {}, {}});
    HostFileBrowser browser(*queue, std::make_shared<Listing>(folder), [] {});
    browser.resize(640, 480);
    browser.show();
    ASSERT_TRUE(test::spinUntil([&] { return !browser.model().loading(); }));
    QCoreApplication::processEvents();
    UploadFileList* rows = browser.list();
    ASSERT_TRUE(rows->isVisible() && rows->height() > 0);
    ASSERT_EQ(rows->count(), hostile.size() + 1);
    for (int i = 0; i < rows->count(); ++i) {
        EXPECT_TRUE(notesOf(rows, i).contains("Unusable name"));
        const QPoint at = rows->rowRect(i).center();
        QTest::mouseClick(rows, Qt::LeftButton, {}, at);
        QTest::mouseDClick(rows, Qt::LeftButton, {}, at);
        // Nor by the keyboard or assistive technology.
        rows->setCurrent(i);
        QTest::keyClick(rows, Qt::Key_Return);
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(rows)->child(i);
        // An accessible press works without any mouse or key event, so the row must not offer the
        // action at all.
        EXPECT_FALSE(item->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(browser.model().selectedName());
    EXPECT_FALSE(browser.findChild<QAbstractButton*>("hostBrowserInsert")->isEnabled());
    EXPECT_EQ(browser.model().listing()->path, "/home/demo/project");
    EXPECT_TRUE(typed.isEmpty()) << typed.join('|').toStdString();
}

// The listing's folder comes from the same answer as its names: one that is absolute, climbs
// out of the workspace or cannot be typed keeps its rows (they can still be deleted), but no
// path is typed from them, and the disabled button says why.
TEST_F(UploadViewsTest, AFolderThatLeadsElsewhereIsNeverTyped) {
    // An empty typed means that the folder must be refused.
    struct Case {
        QString relDir;
        std::optional<QString> typed;
    };
    // What counts is a whole segment of two dots. dots..in and ..name merely contain them and
    // pass, while .varnu/../../x goes down one level and up two, ending above the workspace. The
    // last folder carries a NUL character, which can't be typed.
    const std::vector<Case> cases = {
        {".varnu/uploads", ".varnu/uploads/a.txt"},
        {"", "a.txt"},
        {"dots..in/..name", "dots..in/..name/a.txt"},
        {"../../../../etc", std::nullopt},
        {".varnu/../../x", std::nullopt},
        {"..", std::nullopt},
        {"/etc", std::nullopt},
        {QStringLiteral(".varnu") + QChar(0) + QStringLiteral(";rm -rf ~;#"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relDir.toStdString());
        EXPECT_EQ(UploadText::listedPath(c.relDir, "a.txt"), c.typed);
    }
    // The name is checked as well as the folder: a good folder does not make up for a name that
    // climbs.
    EXPECT_FALSE(UploadText::listedPath(".varnu/uploads", "../a.txt"));

    for (const QString& relDir : {QStringLiteral("../../../../etc"),
                                  QStringLiteral(".varnu") + QChar(0) + QStringLiteral(";rm")}) {
        SCOPED_TRACE(relDir.toStdString());
        // Scripted before the sheet is made, because the load that starts with the sheet uses the
        // answer up.
        scriptUploads({"passwd"}, relDir);
        QStringList typed;
        queue->insertIntoTerminal = [&](const QString& text) { typed << text; };
        int closes = 0;
        UploadedFilesSheet sheet(*queue, [&] { ++closes; });
        sheet.resize(640, 480);
        sheet.show();
        ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
        QCoreApplication::processEvents();
        UploadFileList* list = sheet.list();
        ASSERT_TRUE(list->isVisible() && list->height() > 0);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(buttonsOf(list, 0), (QStringList{"Insert path", "Delete"}));
        const UploadFileRow::Button& insert = list->rows()[0].buttons[0];
        EXPECT_FALSE(insert.enabled);
        EXPECT_TRUE(insert.toolTip.contains("not a path inside the workspace"));
        // The disabled button keeps its place at index 0, so the click really lands on it. An
        // insert would show in typed and would also raise closes to 1.
        clickButton(list, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(typed.isEmpty()) << typed.join('|').toStdString();
        EXPECT_EQ(closes, 0);
    }
}

// Ten thousand entries are painted rows, not widgets. Choosing one, by a click or by assistive
// technology, repaints it in place: the same list, the same place in it, and the rows other
// tools hold stay valid.
TEST_F(UploadViewsTest, AChoiceInTheHostBrowserKeepsTheListAndItsPlace) {
    auto calls = std::make_shared<FolderTable>();
    // The table's home is set to the folder the browser opens first, so its first request finds
    // the big listing.
    calls->home = queue->browseStartPath().value_or(QString());
    calls->folders[calls->home] = folderOf(calls->home, 10'000, {"src"});
    HostFileBrowser browser(*queue, calls, [] {});
    browser.show();
    ASSERT_TRUE(test::spinUntil([&] { return !browser.model().loading(); }));
    QCoreApplication::processEvents();
    const QPointer<UploadFileList> list = browser.list();
    ASSERT_TRUE(list->isVisible() && list->height() > 0);
    ASSERT_EQ(list->count(), 10'001);
    EXPECT_EQ(list->rows()[0].name, "src");  // folders first
    // The limit leaves room for the browser's own controls but is far below the 10,001 widgets
    // that one for each row would take.
    EXPECT_LT(browser.findChildren<QWidget*>().size(), 80);
    auto* insert = browser.findChild<QAbstractButton*>("hostBrowserInsert");
    EXPECT_FALSE(insert->isEnabled());

    // Halfway down, away from both ends, so a list that was rebuilt or jumped back to the top
    // would show a different offset.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    const int offset = list->scrollOffset();
    ASSERT_GT(offset, 0);
    const int row = list->rowAt(QPoint(40, list->height() / 2));
    ASSERT_GT(row, 1000);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    // The id belongs to this one accessible object. Were the row's object made anew by a repaint,
    // it would get another id, and a screen reader holding the old one would lose its place.
    const QAccessible::Id held = QAccessible::uniqueId(face->child(row));

    QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(row).center());
    EXPECT_EQ(browser.model().selectedName().value_or(""), list->rows()[std::size_t(row)].name);
    EXPECT_TRUE(list->rows()[std::size_t(row)].selected);
    EXPECT_TRUE(insert->isEnabled());
    // The QPointer turns null if the widget is destroyed, and the comparison after it rules out
    // that the browser has put another list in its place.
    ASSERT_TRUE(list);
    EXPECT_EQ(browser.list(), list.data());
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->scrollOffset(), offset);
    EXPECT_EQ(QAccessible::uniqueId(face->child(row)), held);
    EXPECT_TRUE(face->child(row)->state().selected);

    // The accessible press of a row is the click's: it chooses the row, nothing else.
    QAccessibleInterface* next = face->child(row + 1);
    ASSERT_TRUE(
        next->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    next->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(browser.model().selectedName().value_or(""), list->rows()[std::size_t(row + 1)].name);
    // One row is chosen at a time: choosing the next one has to clear this one.
    EXPECT_FALSE(list->rows()[std::size_t(row)].selected);
    EXPECT_EQ(list->scrollOffset(), offset);
    EXPECT_EQ(QAccessible::uniqueId(face->child(row)), held);
    EXPECT_EQ(calls->asked.size(), 1);  // nothing was opened
}

// The arrows choose, Return opens a folder in place and types a file's path.
TEST_F(UploadViewsTest, TheKeyboardChoosesAndOpensInTheHostBrowser) {
    auto calls = std::make_shared<FolderTable>();
    calls->home = queue->browseStartPath().value_or(QString());
    const QString src = calls->home + "/src";
    // Gives four rows in home, src at 0 and the three files at 1 to 3, and two files in src. The
    // moves below count on these positions.
    calls->folders[calls->home] = folderOf(calls->home, 3, {"src"});
    calls->folders[src] = folderOf(src, 2);
    QStringList typed;
    queue->insertIntoTerminal = [&](const QString& text) { typed << text; };
    int closes = 0;
    HostFileBrowser browser(*queue, calls, [&] { ++closes; });
    browser.show();
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    ASSERT_TRUE(test::spinUntil([&] { return !browser.model().loading(); }));
    QCoreApplication::processEvents();
    UploadFileList* list = browser.list();
    list->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->hasFocus());
    EXPECT_FALSE(browser.model().selectedName());  // focus alone chooses nothing

    // The current row starts at 0, on src, without being chosen. Down moves to row 1 and chooses
    // file00000.txt; Up goes back and chooses src for the first time.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(browser.model().selectedName().value_or(""), "file00000.txt");
    EXPECT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(browser.model().selectedName().value_or(""), "src");
    EXPECT_EQ(list->currentRow(), 0);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(test::spinUntil([&] { return browser.model().listing()->path == src; }));
    QCoreApplication::processEvents();
    // The folder is opened inside the same list widget, with its two files in place of the four
    // rows before.
    EXPECT_EQ(browser.list(), list);
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(typed.isEmpty());
    EXPECT_EQ(closes, 0);

    list->setFocus();
    list->setCurrent(1);
    QTest::keyClick(list, Qt::Key_Space);
    // Space acts as Return does on a file. The expected text is built with shellQuote itself, so
    // this checks the full path and the space after it, not the quoting rules.
    EXPECT_EQ(typed, QStringList{UploadText::shellQuote(src + "/file00001.txt") + ' '});
    EXPECT_EQ(closes, 1);
}

// The uploaded files by the keyboard: the arrows go from row to row and from button to
// button, Return presses one; assistive technology presses the buttons, never the row.
TEST_F(UploadViewsTest, TheUploadedFilesAnswerTheKeyboardAndAssistiveTechnology) {
    scriptUploads({"a.txt", "b.txt", "c.txt"});
    QStringList typed;
    queue->insertIntoTerminal = [&](const QString& text) { typed << text; };
    int closes = 0;
    UploadedFilesSheet sheet(*queue, [&] { ++closes; });
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
    QCoreApplication::processEvents();
    UploadFileList* list = sheet.list();
    ASSERT_EQ(list->count(), 3);
    list->setFocus();
    QCoreApplication::processEvents();
    // From row 0 to row 1. The current part starts at the first button, so one Right reaches
    // Delete at index 1.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->currentPart(), 0);  // "Insert path"
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Return);  // "Delete" asks
    EXPECT_EQ(buttonsOf(list, 1), (QStringList{"Yes", "No"}));
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentPart(), 1);  // on "No", not on "Yes"
    // The question swaps the buttons under the keyboard while the position stays at index 1.
    // Pressing Return twice by mistake therefore lands on No and deletes nothing.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(buttonsOf(list, 1), (QStringList{"Insert path", "Delete"}));
    EXPECT_TRUE(typed.isEmpty());

    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(2);
    EXPECT_EQ(row->text(QAccessible::Name), list->rows()[2].name);
    // In the host browser a row itself can be pressed, as that chooses it. Here a row stands for
    // two different actions, so only its button children offer a press.
    EXPECT_TRUE(row->actionInterface()->actionNames().isEmpty());
    ASSERT_EQ(row->childCount(), 2);
    EXPECT_EQ(row->child(0)->text(QAccessible::Name), "Insert path");
    row->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Typed without quotes, unlike the name with an apostrophe and a space above: a plain path
    // needs none. The name comes from the row, as the scripted files share one time.
    EXPECT_EQ(typed, QStringList{".varnu/uploads/" + list->rows()[2].name + ' '});
    EXPECT_EQ(closes, 1);
}

// A text button that is off draws its label in the palette's disabled ink, as every control of
// the kit does: its strongest pixel is that ink, not a fainter copy of it.
TEST(UploadTextButtonTest, OffItsLabelIsThePalettesDisabledInk) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedTheme themed{dark};
        themed.theme.set(dark ? Theme::Mode::Dark : Theme::Mode::Light);
        const Palette& pal = Theme::current().palette();
        QWidget ground;
        ground.resize(200, 60);
        ground.setAutoFillBackground(true);
        QPalette bg = ground.palette();
        // The ground is filled with the palette's own background, the known colour that each pixel
        // is measured against below.
        bg.setColor(QPalette::Window, pal.bg);
        ground.setPalette(bg);
        // The ground is its parent and deletes it at the end of each round.
        auto* button = new UploadTextButton(QStringLiteral("Try again"), Role::Text, &ground);
        button->move(20, 20);
        button->resize(button->sizeHint());
        button->setEnabled(false);
        ground.show();
        QCoreApplication::processEvents();
        const QImage shot = ground.grab(button->geometry()).toImage();
        // The largest difference in any one channel: (10, 20, 30) against (12, 26, 29) gives 6.
        const auto distance = [](const QColor& a, const QColor& b) {
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                             std::abs(a.blue() - b.blue())});
        };
        // Starts at the background, distance 0, and keeps the pixel furthest from it. Smoothed
        // glyph edges are mixes of ink and ground, so the furthest pixel comes closest to the pure
        // ink.
        QColor strongest = pal.bg;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (distance(shot.pixelColor(x, y), pal.bg) > distance(strongest, pal.bg))
                    strongest = shot.pixelColor(x, y);
        // 16 levels a channel allow for strokes too thin to reach the full ink. A label faded a
        // second time would pull its strongest pixel back towards the background.
        EXPECT_LE(distance(strongest, pal.textFaint), 16)
            << strongest.name().toStdString() << " for " << pal.textFaint.name().toStdString();
    }
}

}  // namespace
}  // namespace varnu
