// The host sheets against the development control plane: the browse-roots sheet only edits
// and saves a list it could read, a sheet whose host leaves the list can still be closed,
// and the device-code door approves the code it looked up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include "../../wire/DomainFixture.h"
#include "design/ui/ProseView.h"
#include "design/ui/SheetHost.h"
#include "design/ui/VarnuField.h"
#include "design/ui/VarnuSegment.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostBrowseRootsSheet.h"
#include "features/hosts/ui/HostEnrolSheet.h"
#include "features/hosts/ui/HostRenameSheet.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsRule.h"

namespace varnu {
namespace {

using test::runTask;
using test::spinUntil;

// Adds a refreshed store and a window to the server, client and clock of the base fixture. Sheets
// get callbacks that only count, so a test can see that closing was asked for while the sheet
// itself stays in place.
class HostSheetsTest : public test::DomainFixture {
protected:
    void SetUp() override {
        DomainFixture::SetUp();
        store = std::make_unique<HostsModel>(clock);
        store->attach(HostsCalls::live(*client));
        runTask(store->refresh());
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }
    void TearDown() override {
        // The window and store go before the base fixture takes down the client and server they
        // work with.
        window.reset();
        store.reset();
        DomainFixture::TearDown();
    }
    AgentHost demoHost() const { return *store->host(QString(dev::DemoState::kDemoHostId)); }
    // Searches from the newest request back, so a repeated call yields its latest body. With no
    // match the result is empty, which parses to an empty JSON object and makes the caller's
    // comparison fail instead of crashing.
    QByteArray lastRequestWith(const QString& path) const {
        const auto all = server->requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->path == path)
                return it->body;
        return {};
    }
    // Counts log lines that contain the text anywhere, so "PUT agent/hosts" covers saves for every
    // host.
    int requestsFor(const QString& line) const { return int(server->log().filter(line).size()); }
    template <typename T>
    T* find(QWidget* root, const QString& name) const {
        // Gives null when no such child exists. The tests use that both to wait for a widget and
        // to prove one is gone.
        return root->findChild<T*>(name);
    }
    // Sends real key presses, which add to what the field already holds. Tests that want to
    // replace the text clear it with setText first.
    void type(VarnuField* field, const QString& text) {
        field->focusField();
        QTest::keyClicks(field->lineEdit(), text);
    }

    std::unique_ptr<HostsModel> store;
    std::unique_ptr<QWidget> window;
    // Counts the sheet's own close callback and the SheetHost's together, so a test that closes
    // several times must expect a running total.
    int closed = 0;
};

TEST_F(HostSheetsTest, BrowseRootsOffersNothingToSaveUntilItsListWasRead) {
    // Queued before the sheet exists, so that its first read is the one that fails.
    server->failNext("GET", "agent/hosts/{id}/browse-roots", 500, "boom", "disk on fire");
    auto* sheet = new HostBrowseRootsSheet(*store, demoHost(), [this] { ++closed; });
    SheetHost host(window.get(), sheet, [this] { ++closed; });
    ASSERT_TRUE(spinUntil([&] { return find<HostsRule>(sheet, "hostRootsLoadFailure"); }));

    // The failure is on screen, and neither Save nor "Add a folder" can wipe the stored
    // folders with a list the person was never shown.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    EXPECT_FALSE(find<HostsButton>(sheet, "hostRootsAdd")->isEnabled());
    EXPECT_TRUE(sheet->findChildren<VarnuField*>("hostRootField").isEmpty());
    // The click goes to a disabled button on purpose: the flag alone would not prove that no save
    // is sent.
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsFor("PUT agent/hosts"), 0);

    // "Try again" reads the list; then it can be edited and saved.
    HostsRule* failure = find<HostsRule>(sheet, "hostRootsLoadFailure");
    // The queued failure was used up by the first read, so this second one gets the real list.
    QTest::mouseClick(failure->actionButtons().first(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return sheet->saveButton()->isEnabled(); }));
    const int rows = int(sheet->findChildren<VarnuField*>("hostRootField").size());
    // One field is on screen for each row in the editor, so what gets saved is what the person
    // sees.
    EXPECT_EQ(rows, int(sheet->editor().rows().size()));
    QTest::mouseClick(find<HostsButton>(sheet, "hostRootsAdd"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The spaces at both ends are deliberate. The stored path is compared without them below,
    // which shows that the entry is trimmed on its way to the store.
    type(sheet->findChildren<VarnuField*>("hostRootField").last(), " /opt/checkouts ");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // The sheet closes itself once the save has gone through. If that never happens, the message
    // shows the editor's first problem and the last 300 characters of the server log.
    ASSERT_TRUE(spinUntil([&] { return closed == 1; }))
        << sheet->editor().firstProblem().value_or("no problem").toStdString() << " / "
        << server->log().join(" | ").right(300).toStdString();
    const auto saved = store->roots().value(demoHost().id).paths;
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.back(), "/opt/checkouts");
}

// Each row added, and the note under a refused one, makes room in the rows' area: nothing
// is cut off below it until the area reaches its largest height and scrolls.
TEST_F(HostSheetsTest, RootRowsAddedLaterAreShownWhole) {
    auto* sheet = new HostBrowseRootsSheet(*store, demoHost(), [this] { ++closed; });
    SheetHost host(window.get(), sheet, [this] { ++closed; });
    ASSERT_TRUE(spinUntil([&] { return sheet->saveButton()->isEnabled(); }));
    auto* scroll = find<QScrollArea>(sheet, "hostRootsScroll");
    ASSERT_NE(scroll, nullptr);
    // Three added rows must still fit under the area's largest height. With more, the area would
    // stop growing and the strict comparison below would fail although scrolling works as
    // intended.
    for (int added = 0; added < 3; ++added) {
        const int before = scroll->height();
        QTest::mouseClick(find<HostsButton>(sheet, "hostRootsAdd"), Qt::LeftButton);
        QCoreApplication::processEvents();
        VarnuField* field = sheet->findChildren<VarnuField*>("hostRootField").last();
        EXPECT_GT(scroll->height(), before) << added;
        // Puts the field's rectangle into the viewport's coordinates. It must lie wholly inside,
        // so a field cut off by even one pixel fails.
        const QRect shown = QRect(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << added;
    }
}

TEST_F(HostSheetsTest, ABadRowKeepsSaveOffAndTheMachinesRefusalStaysOnItsRow) {
    auto* sheet = new HostBrowseRootsSheet(*store, demoHost(), [this] { ++closed; });
    SheetHost host(window.get(), sheet, [this] { ++closed; });
    ASSERT_TRUE(spinUntil([&] { return sheet->saveButton()->isEnabled(); }));
    QTest::mouseClick(find<HostsButton>(sheet, "hostRootsAdd"), Qt::LeftButton);
    QCoreApplication::processEvents();
    VarnuField* field = sheet->findChildren<VarnuField*>("hostRootField").last();
    // A path without a leading slash is refused by the sheet itself, before any request is sent.
    type(field, "srv");
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    ASSERT_TRUE(find<HostsRule>(sheet, "hostRootsProblem"));
    EXPECT_EQ(find<HostsRule>(sheet, "hostRootsProblem")->text(),
              "srv: Has to be an absolute path, starting with /.");

    // Typing adds to the field, so without this the row would read "srv/srv/nope".
    field->setText({});
    type(field, "/srv/nope");
    // This path passes the sheet's own check, so the refusal can only come from the server. Its
    // text names the path in the last row, which is where the note is expected.
    server->failNext("PUT", "agent/hosts/{id}/browse-roots", 400, "invalid_root",
                     "root /srv/nope does not exist");
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil(
        [&] { return sheet->editor().noteFor(sheet->editor().rows().last()).has_value(); }));
    // A refused save leaves the sheet open, so the entry can still be corrected.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(*sheet->editor().noteFor(sheet->editor().rows().last()),
              "The machine refused this one.");
}

TEST_F(HostSheetsTest, ASheetWhoseHostLeftTheListSaysSoAndCloses) {
    // Copied while the host is still listed, because the sheets made later need it after the store
    // has dropped it.
    const AgentHost laptop = *store->host(QStringLiteral("h_laptop"));
    // These two sheets are not given to a SheetHost, so the test owns them and deletes them itself
    // below.
    auto* rename = new HostRenameSheet(*store, laptop, [this] { ++closed; });
    auto* roots = new HostBrowseRootsSheet(*store, laptop, [this] { ++closed; });
    ASSERT_FALSE(rename->showsGone());

    // A reference into the server's own state: erasing here removes the host at the source, and
    // the refresh then carries the loss to the store and the open sheets.
    auto& hosts = demoState().hosts;
    std::erase_if(hosts, [](const AgentHost& h) { return h.id == "h_laptop"; });
    runTask(store->refresh());
    ASSERT_FALSE(store->host(QStringLiteral("h_laptop")));

    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (QWidget* sheet : {static_cast<QWidget*>(rename), static_cast<QWidget*>(roots)}) {
        auto* note = find<QWidget>(sheet, "hostSheetGone");
        ASSERT_TRUE(note) << sheet->objectName().toStdString();
        auto* close = find<HostsButton>(sheet, "hostSheetClose");
        ASSERT_TRUE(close);
        QTest::mouseClick(close, Qt::LeftButton);
    }
    EXPECT_EQ(closed, 2);
    // Deleted before TearDown, since both sheets were built on the store that it destroys.
    delete rename;
    delete roots;

    // Escape takes down a sheet in that state too.
    auto* again = new HostRenameSheet(*store, laptop, [this] { ++closed; });
    SheetHost host(window.get(), again, [this] { ++closed; });
    QCoreApplication::processEvents();
    // The key goes to the SheetHost rather than the sheet, so the host's callback is tested here,
    // raising the count from 2 to 3.
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_EQ(closed, 3);
}

TEST_F(HostSheetsTest, TheCodeDoorApprovesTheCodeItLookedUp) {
    auto* sheet = new HostEnrolSheet(*store, clock, std::nullopt, false, [this] { ++closed; });
    SheetHost host(window.get(), sheet, [this] { ++closed; });
    // Opened without a host, the sheet offers two doors. The machine door's test passes one and
    // gets three.
    EXPECT_EQ(sheet->doorPicker()->optionCount(), 2);
    sheet->setDoor(EnrolTexts::Door::code);
    QCoreApplication::processEvents();

    type(sheet->codeField(), "ABCD-1234");
    QTest::mouseClick(find<HostsButton>(sheet, "hostEnrolLookUp"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return find<HostsButton>(sheet, "hostEnrolApprove"); }));
    // The title carries the machine's name from the look-up, so the person sees what is about to
    // be approved.
    EXPECT_EQ(find<HostsButton>(sheet, "hostEnrolApprove")->title(), "Approve new-box");

    // Another code in the field: the machine the button named is gone with its look-up.
    sheet->codeField()->setText({});
    type(sheet->codeField(), "JOIN-5678");
    QCoreApplication::processEvents();
    // The look-up result is dropped as soon as the code changes, before any new request.
    EXPECT_FALSE(sheet->codeDoor().peeked());
    // A button removed with deleteLater is still found by name until its deferred deletion runs,
    // so that is forced before checking that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(find<HostsButton>(sheet, "hostEnrolApprove"));

    QTest::mouseClick(find<HostsButton>(sheet, "hostEnrolLookUp"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return find<HostsButton>(sheet, "hostEnrolApprove"); }));
    QTest::mouseClick(find<HostsButton>(sheet, "hostEnrolApprove"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return find<HostsRule>(sheet, "hostEnrolOutcome"); }))
        << sheet->failure().value_or("no failure").toStdString() << " / "
        << server->log().join(" | ").right(300).toStdString();
    // Reads what was actually sent: the approval must carry the second code, not the one looked up
    // first.
    const QJsonObject body =
        QJsonDocument::fromJson(lastRequestWith("agent/device/approve")).object();
    EXPECT_EQ(body.value("userCode").toString(), "JOIN-5678");

    // A code nobody issued.
    sheet->codeField()->setText({});
    type(sheet->codeField(), "NOPE-0000");
    QTest::mouseClick(find<HostsButton>(sheet, "hostEnrolLookUp"), Qt::LeftButton);
    // The failure arrives with the server's answer, so it is waited for rather than checked right
    // after the click.
    ASSERT_TRUE(spinUntil([&] { return sheet->failure().has_value(); }));
    EXPECT_TRUE(sheet->failure()->startsWith("That code isn't usable."));
}

TEST_F(HostSheetsTest, TheMachineDoorShowsTheInstallLineAndCountsDown) {
    auto* sheet = new HostEnrolSheet(*store, clock, demoHost(), false, [this] { ++closed; });
    SheetHost host(window.get(), sheet, [this] { ++closed; });
    EXPECT_EQ(sheet->doorPicker()->optionCount(), 3);
    // With a host given, the sheet opens on the machine door, so the token can be asked for
    // without choosing a door.
    EXPECT_EQ(sheet->door(), EnrolTexts::Door::machine);
    QTest::mouseClick(find<HostsButton>(sheet, "hostEnrolMint"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return find<QWidget>(sheet, "hostEnrolToken"); }));
    auto* hint = find<ProseView>(sheet, "hostEnrolHint");
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->plainText().startsWith("Already installed there? Run sudo "));

    // Past its deadline the token turns into the expired rule within a tick.
    clock.setNow(clock.now().addSecs(16 * 60));
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(spinUntil([&] { return find<HostsRule>(sheet, "hostEnrolExpired"); }));

    // Done always closes.
    QTest::mouseClick(find<HostsButton>(sheet, "hostEnrolDone"), Qt::LeftButton);
    EXPECT_EQ(closed, 1);

    // So does Escape, wherever the focus is on the sheet.
    QList<QWidget*> chain;
    for (QWidget* w : sheet->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            chain << w;
    ASSERT_FALSE(chain.isEmpty());
    int expected = closed;
    for (QWidget* w : chain) {
        w->setFocus(Qt::TabFocusReason);
        // Focus may land on another widget, such as a field's inner editor, and the key must go
        // where a real one would. With no focus widget, as when the window is not active, it goes
        // to the chosen widget.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QTest::keyClick(focus, Qt::Key_Escape);
        // Each Escape must add exactly one. After Done the count is 1, so the first widget expects
        // 2.
        EXPECT_EQ(closed, ++expected)
            << focus->metaObject()->className() << " " << focus->objectName().toStdString();
        // Starts again from the real count, so a widget that ignores Escape fails once and does
        // not make the ones after it fail too.
        expected = closed;
    }
}

}  // namespace
}  // namespace varnu
