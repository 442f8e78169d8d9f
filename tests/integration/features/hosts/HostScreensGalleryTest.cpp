// The host screens against the development control plane, rendered light and dark to be
// looked at: a host's page, the sidebar rows of hosts in their states, and each sheet.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "design/Palette.h"
#include "design/ui/SheetHost.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostBrowseRootsSheet.h"
#include "features/hosts/ui/HostDetailView.h"
#include "features/hosts/ui/HostEnrolSheet.h"
#include "features/hosts/ui/HostRenameSheet.h"
#include "features/hosts/ui/HostRowPainter.h"
#include "features/hosts/ui/HostsButton.h"
#include "platform/SecretStore.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

using test::runTask;
using test::spinUntil;

// Each test gets its own chain: a server, a client logged in to it, a store attached to that
// client, and a window the sheets are shown in. Each link needs the one before it, so a new member
// that uses the store belongs after it in SetUp and before it in TearDown.
class HostScreensGalleryTest : public test::GalleryFixture {
protected:
    HostScreensGalleryTest() : GalleryFixture(QStringLiteral("host-gallery")) {}
    void SetUp() override {
        GalleryFixture::SetUp();
        server = std::make_unique<dev::DevServer>();
        // Port 0 asks the system for a free port, so parallel runs don't collide. A failed ASSERT
        // leaves SetUp at once, before a client or store exists.
        ASSERT_NE(server->listen(0), 0);
        // The API base is global rather than held by one client. It is kept here so that TearDown
        // can put it back for the tests that run afterwards.
        saved = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(QUrl(server->baseUrl()));
        clock.setNow(QDateTime::currentDateTimeUtc());
        client = std::make_unique<APIClient>(secrets, clock);
        runTask(client->logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        store = std::make_unique<HostsModel>(clock);
        store->attach(HostsCalls::live(*client));
        // The refresh fills the store's list of hosts. demoHost() depends on it having finished.
        runTask(store->refresh());
        window = std::make_unique<QWidget>();
        window->resize(1000, 1600);
        window->show();
    }
    void TearDown() override {
        // Users go before what they use: the window with its widgets, then the store, then the
        // client whose calls the store was given, and the server last.
        window.reset();
        store.reset();
        client.reset();
        Endpoints::setApiBaseForTesting(saved);
        server.reset();
        GalleryFixture::TearDown();
    }
    // The look-up is dereferenced unchecked, so the demo host must be in the list. The result is a
    // copy, which stays usable when the store refreshes.
    AgentHost demoHost() const { return *store->host(QString(dev::DemoState::kDemoHostId)); }
    void settle() {
        // Handling one event can post others, such as a layout request followed by a repaint, so a
        // single pass may stop halfway.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // processEvents leaves deferred deletions waiting when no event loop is running. Without
        // this line, widgets given to deleteLater would still be found and painted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::ManualClock clock;
    MemorySecretStore secrets;
    std::unique_ptr<dev::DevServer> server;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<HostsModel> store;
    std::unique_ptr<QWidget> window;
    QUrl saved;
};

// Paints host rows in their states on the sidebar's background.
class RowsBoard final : public QWidget {
public:
    explicit RowsBoard(QList<AgentHost> hosts) : m_hosts(std::move(hosts)) {
        // Rows are 47 high with 8 above the first and 8 below the last: six hosts give 6 * 47 + 16
        // = 298. The paint loop and the test's row cropping repeat these numbers, so all three
        // must change together.
        resize(280, int(m_hosts.size()) * 47 + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& pal = currentPalette();
        p.fillRect(rect(), pal.bg);
        for (qsizetype i = 0; i < m_hosts.size(); ++i) {
            HostRowPainter::Input in;
            in.host = &m_hosts[i];
            // Hosts at build 130 are up to date on this board, while the one at 120 is behind.
            in.latestAgentBuild = 130;
            // Only the second row is selected. The HostRows test compares it with the first, so
            // moving the selection breaks that check.
            in.selected = i == 1;
            HostRowPainter::paint(p, QRect(0, 8 + int(i) * 47, width(), 47), in, pal);
        }
    }

private:
    QList<AgentHost> m_hosts;
};

TEST_P(HostScreensGalleryTest, HostPage) {
    HostDetailView page(*store, clock, demoHost().id);
    page.resize(900, 2000);
    page.show();
    // Both parts must exist before the clicks below, because findChild returns null for a widget
    // that has not been built yet.
    ASSERT_TRUE(spinUntil([&] {
        return page.findChild<QWidget*>("hostPeopleCard") &&
               page.findChild<QWidget*>("hostOrphans");
    }));
    // The agent answers "scanning" a few times; the store asks again after each pause.
    for (int i = 0; i < 6; ++i) {
        // Advancing the manual clock ends the pause without waiting for it. The 100 ms of real
        // events afterwards let the new request travel to the server and back.
        clock.advance(HostsModel::kScanRetryPause);
        test::runEventsFor(100);
    }
    runTask(store->ping(demoHost()));
    // The first toggle is settled before the second is looked up, so the second look-up sees the
    // page as the first click left it.
    QTest::mouseClick(page.findChild<HostsButton*>("hostInviteToggle"), Qt::LeftButton);
    settle();
    QTest::mouseClick(page.findChild<HostsButton*>("hostMappingToggle"), Qt::LeftButton);
    settle();
    save(page, "host-page", {"You on this machine", "Agent", "People", "As enrolled"});
}

TEST_P(HostScreensGalleryTest, HostRows) {
    // An ordinary online host on the latest build. Each later host is a copy with just the fields
    // of its own state changed, so a difference between two rows comes from those fields or from
    // the selection.
    AgentHost base;
    base.id = "h";
    base.hostname = "devbox";
    base.status = "online";
    base.agentBuild = 130;
    base.updateAvailable = false;
    base.youAre = YouAre{"demo", 1000, "active"};
    QList<AgentHost> hosts;
    hosts << base;
    AgentHost a = base;
    a.nickname = "kitchen";
    a.updateAvailable = true;
    a.agentBuild = 120;
    hosts << a;
    AgentHost b = base;
    b.status = "offline";
    hosts << b;
    AgentHost c = base;
    c.pendingUsers = 3;
    hosts << c;
    AgentHost d = base;
    d.unsupported = true;
    // The base build of 130 is below this minimum of 140, which agrees with the unsupported flag.
    d.minSupportedBuild = 140;
    hosts << d;
    AgentHost e = base;
    e.youAre.reset();
    hosts << e;
    RowsBoard board(hosts);
    board.show();
    save(board, "host-rows");
    // Every row draws its host (not the bare background), and the selected one stands out.
    const QImage picture = board.grab().toImage();
    // On a high-density screen the grabbed picture has more pixels than the widget has units. If
    // 280 units give 560 pixels, the scale is 2 and row 1 starts at pixel (8 + 47) * 2 = 110.
    const qreal scale = picture.width() / qreal(board.width());
    auto row = [&](int i) {
        return picture.copy(
            QRectF(0, (8 + i * 47) * scale, board.width() * scale, 47 * scale).toRect());
    };
    // A row with nothing drawn on it would hold one colour, the background. Six or more means that
    // text and marks were painted.
    for (int i = 0; i < int(hosts.size()); ++i)
        EXPECT_GE(test::distinctColours(row(i)), 6) << "row " << i << " is blank";
    // The same spot is read in both rows: 12 units from the right edge and 8 below the top, which
    // is (268, 8) at scale 1. Keep it clear of text, or the rows could differ there without any
    // selection.
    const QPoint inCard(row(0).width() - int(12 * scale), int(8 * scale));
    EXPECT_NE(row(1).pixel(inCard), row(0).pixel(inCard))
        << "the selected row looks like the others";
}

// Every text and field of a sheet gets the height it needs at the width it was given: a
// sheet that is too short squeezes its wrapped lines and fields and cuts them off.
void expectNothingSqueezed(QWidget& sheet) {
    // Visibility is asked relative to the sheet, so parts the sheet hides itself are skipped
    // whether or not the sheet is on screen.
    for (QWidget* w : sheet.findChildren<QWidget*>()) {
        // Containers are judged by what they hold.
        if (!w->isVisibleTo(&sheet) || w->layout())
            continue;
        // Wrapped text needs more height the narrower it gets, so it is asked about its actual
        // width. Other widgets give their smallest height; one without a hint reports -1, which
        // passes at any height.
        const int needed =
            w->hasHeightForWidth() ? w->heightForWidth(w->width()) : w->minimumSizeHint().height();
        EXPECT_GE(w->height(), needed)
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

// Each block has its own SheetHost, which goes away at the closing brace, so the next sheet starts
// on an empty window. The sheets are handed to their host and not deleted here.
TEST_P(HostScreensGalleryTest, Sheets) {
    {
        auto* sheet = new HostRenameSheet(*store, demoHost(), [] {});
        SheetHost host(window.get(), sheet, [] {});
        settle();
        save(*sheet, "rename-sheet", {"Nickname"});
    }
    {
        auto* sheet = new HostBrowseRootsSheet(*store, demoHost(), [] {});
        SheetHost host(window.get(), sheet, [] {});
        ASSERT_TRUE(
            spinUntil([&] { return sheet->editor().load() == BrowseRootsEditor::Load::ready; }));
        sheet->findChild<HostsButton*>("hostRootsAdd")->click();
        settle();
        // The added row comes last in the list, so this is the empty field the click has just
        // made.
        VarnuField* field = sheet->findChildren<VarnuField*>("hostRootField").last();
        field->focusField();
        // The path has no leading slash, so the picture shows a row with a refused entry.
        QTest::keyClicks(field->lineEdit(), "srv/relative");
        settle();
        save(*sheet, "roots-sheet", {"Add a folder"});
        expectNothingSqueezed(*sheet);
    }
    {
        // The failure is queued before the sheet is made, because the sheet reads its list without
        // being asked. Queued later, it could miss that read.
        server->failNext("GET", "agent/hosts/{id}/browse-roots", 500, "boom");
        auto* sheet = new HostBrowseRootsSheet(*store, demoHost(), [] {});
        SheetHost host(window.get(), sheet, [] {});
        ASSERT_TRUE(
            spinUntil([&] { return sheet->editor().load() == BrowseRootsEditor::Load::failed; }));
        settle();
        save(*sheet, "roots-sheet-failed", {"Try again"});
        expectNothingSqueezed(*sheet);
    }
    {
        auto* sheet = new HostEnrolSheet(*store, clock, demoHost(), false, [] {});
        SheetHost host(window.get(), sheet, [] {});
        sheet->findChild<HostsButton*>("hostEnrolMint")->click();
        // The token comes from the server, so it appears some time after the click.
        ASSERT_TRUE(spinUntil([&] { return sheet->findChild<QWidget*>("hostEnrolToken"); }));
        settle();
        save(*sheet, "enrol-machine", {"Copy command", "Copy token only"});
        // The same sheet is taken from door to door, which also covers switching away from a token
        // already on show.
        sheet->setDoor(EnrolTexts::Door::person);
        settle();
        save(*sheet, "enrol-person", {"Create join token"});
        sheet->setDoor(EnrolTexts::Door::code);
        settle();
        sheet->codeField()->focusField();
        QTest::keyClicks(sheet->codeField()->lineEdit(), "JOIN-5678");
        sheet->findChild<HostsButton*>("hostEnrolLookUp")->click();
        ASSERT_TRUE(spinUntil([&] { return sheet->findChild<HostsButton*>("hostEnrolApprove"); }));
        settle();
        save(*sheet, "enrol-code", {"Machine asking"});
        expectNothingSqueezed(*sheet);
    }
}

// A disabled filled button (Save before anything can be saved) still shows its title: some
// pixels in the middle band differ clearly from the fill.
TEST_P(HostScreensGalleryTest, ADisabledFilledButtonKeepsAReadableTitle) {
    HostsButton button(QStringLiteral("Save"), HostsButton::Kind::ink);
    button.setEnabled(false);
    button.resize(button.sizeHint());
    const QImage image = button.grab().toImage();
    // Three pixels in from the left edge, at half height, lies before the title begins, so this is
    // the plain fill.
    const QColor fill = image.pixelColor(3, image.height() / 2);
    int strong = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        // Lightness runs from 0 to 255, and each pixel more than 60 away from the fill adds one.
        // With a fill of 200, a pixel of 130 counts and one of 150 does not. At least four must
        // count.
        strong += std::abs(c.lightness() - fill.lightness()) > 60;
    }
    EXPECT_GT(strong, 3);
}

// Bool() runs each test twice, with false and with true, and the lambda turns the value into the
// end of the test's name, light or dark.
INSTANTIATE_TEST_SUITE_P(Themes, HostScreensGalleryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace varnu
