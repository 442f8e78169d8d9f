// The upload views rendered light and dark, to be looked at: the drop card over a pane (and
// its blocked look), the tray with rows in every phase, the uploaded-files sheet and the host
// folder browser against the devserver.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include "design/Theme.h"
#include "design/ui/SheetButton.h"
#include "devserver/DemoState.h"
#include "devserver/DevServer.h"
#include "devserver/Sandbox.h"
#include "features/files/FilesCalls.h"
#include "features/uploads/HostFileBrowserModel.h"
#include "features/uploads/ui/AttachFilesControl.h"
#include "features/uploads/ui/FileDropTarget.h"
#include "features/uploads/ui/HostFileBrowser.h"
#include "features/uploads/ui/UploadTray.h"
#include "features/uploads/ui/UploadedFilesSheet.h"
#include "platform/SecretStore.h"
#include "support/GalleryFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "support/UploadFakes.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;

class UploadGallery : public test::GalleryFixture {
protected:
    UploadGallery() : GalleryFixture(QStringLiteral("upload-gallery")) {}

    void SetUp() override {
        GalleryFixture::SetUp();
        ASSERT_NE(server.listen(0), 0);
        saved = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(QUrl(server.baseUrl()));
        clock.setNow(QDateTime::currentDateTimeUtc());
        api = std::make_unique<APIClient>(secrets, clock);
        test::runTask(api->logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        workspace.id = dev::DemoState::kDemoWorkspaceId;
        workspace.status = WorkspaceStatus::running;
        workspace.path = dev::Sandbox::demoProject();
        workspace.agentHostId = dev::DemoState::kDemoHostId;
        workspace.agentHostHostname = "demo-laptop";
        queue = std::make_unique<UploadCoordinator>(
            UploadCoordinator::Services{UploadCalls::live(*api), clock,
                                        [this](const QString&) {
                                            return std::make_unique<test::FakeUploadTransport>(log);
                                        }},
            workspace, YouAre{"demo", 1000, "active"}, nullptr);
    }
    void TearDown() override {
        queue.reset();
        api.reset();
        Endpoints::setApiBaseForTesting(saved);
        GalleryFixture::TearDown();
    }
    QUrl file(const QString& name, qint64 size) {
        QFile f(local.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return QUrl::fromLocalFile(f.fileName());
    }

    dev::DevServer server;
    QUrl saved;
    MemorySecretStore secrets;
    test::ManualClock clock;
    std::unique_ptr<APIClient> api;
    Workspace workspace;
    std::shared_ptr<test::FakeUploadTransport::Log> log =
        std::make_shared<test::FakeUploadTransport::Log>();
    std::unique_ptr<UploadCoordinator> queue;
    QTemporaryDir local;
};

TEST_P(UploadGallery, DropCardTrayAndSheets) {
    // The tray: one sending, one waiting, one done, one too large, one cancelled.
    QWidget pane;
    pane.resize(900, 560);
    pane.setAutoFillBackground(true);
    QPalette bg = pane.palette();
    bg.setColor(QPalette::Window, Theme::current().palette().bgSoft);
    pane.setPalette(bg);
    queue->enqueue({file("quarterly report – final (v2).pdf", 3 * 1024 * 1024),
                    file("notes.txt", 2048), file("huge-dataset.bin", kMaxUploadBytes + 1)});
    test::pumpEvents();
    UploadTray tray(*queue, &pane);
    test::pumpEvents();
    tray.adjustSize();
    tray.move(pane.width() - tray.width(), pane.height() - tray.height());
    save(pane, "tray-sending", {"Attaching 2 files"});
    ASSERT_TRUE(test::spinUntil([&] {
        clock.advance(100ms);
        return queue->items()[0].phase.kind == UploadItem::Phase::Kind::finishing;
    }));
    log->ack(UploadAckFrame{log->uploadId(),
                            std::nullopt,
                            ".varnu/uploads/quarterly report – final (v2).pdf",
                            std::nullopt,
                            {},
                            0});
    ASSERT_TRUE(test::spinUntil(
        [&] { return queue->items()[1].phase.kind == UploadItem::Phase::Kind::finishing; }));
    queue->cancel(queue->items()[1].id);
    ASSERT_TRUE(test::spinUntil([&] { return queue->activeCount() == 0; }));
    test::pumpEvents();
    tray.adjustSize();
    tray.move(pane.width() - tray.width(), pane.height() - tray.height());
    save(pane, "tray-finished", {"Attachments", "Clear"});

    // The drop card while a drag with a file hovers, then its blocked look.
    QWidget dropPane;
    dropPane.resize(900, 560);
    FileDropTarget::install(&dropPane, *queue);
    QMimeData mime;
    mime.setUrls({file("photo.png", 10)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dropPane, &enter);
    save(dropPane, "drop-target", {"Drop to attach"});
    QDragLeaveEvent leave;
    QApplication::sendEvent(&dropPane, &leave);
    workspace.status = WorkspaceStatus::completed;
    queue->setWorkspace(workspace);
    QDragEnterEvent again(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dropPane, &again);
    save(dropPane, "drop-target-blocked", {"Can't attach here"});

    // The uploaded-files sheet, on its host's real folder.
    const QString folder =
        dev::sandbox(server).localPath(dev::Sandbox::uploadsDir(dev::Sandbox::demoProject()));
    QDir().mkpath(folder);
    for (const QString& name :
         {QString("screenshot 2026-12-14.png"), QString("build.log"), QString("schema.sql")}) {
        QFile f(folder + '/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(name.size() * 977, 'y'));
    }
    // Shown, as a person sees them: their rows are painted, and read through assistive
    // technology, which reads only what is on screen.
    UploadedFilesSheet sheet(*queue, [] {});
    sheet.show();
    ASSERT_TRUE(test::spinUntil([&] { return !sheet.loading(); }));
    save(sheet, "uploaded-files", {"Uploaded files", "build.log"});

    HostFileBrowser browser(*queue, FilesCalls::live(*api), [] {});
    browser.show();
    ASSERT_TRUE(test::spinUntil([&] { return !browser.model().loading(); }));
    save(browser, "host-browser", {"Files on demo-laptop"});
}

// "Insert path" stays disabled until an entry is chosen, and it looks it: the painted fill is
// the faint one, with a label that can still be read, and the enabled look comes back once
// an entry is chosen.
TEST_P(UploadGallery, InsertPathLooksDisabledUntilAnEntryIsChosen) {
    HostFileBrowser browser(*queue, FilesCalls::live(*api), [] {});
    browser.resize(640, 480);
    browser.show();
    ASSERT_TRUE(test::spinUntil([&] { return !browser.model().loading(); }));
    test::pumpEvents();
    auto* insert = browser.findChild<SheetButton*>("hostBrowserInsert");
    ASSERT_TRUE(insert);
    ASSERT_FALSE(insert->isEnabled());
    const Palette& pal = Theme::current().palette();
    const auto off = SheetButton::colours(SheetButton::Kind::primary, false, pal);
    const auto on = SheetButton::colours(SheetButton::Kind::primary, true, pal);
    // Inside the fill, clear of the rounded corners and of the label.
    auto fillAt = [&] {
        const QImage shot = insert->grab().toImage();
        return shot.pixelColor(shot.width() / 2, 3).rgb();
    };
    EXPECT_EQ(fillAt(), off.fill.rgb());
    EXPECT_GT(test::contrast(off.fill, on.fill), 1.5);    // told apart from the live button
    EXPECT_GE(test::contrast(off.label, off.fill), 1.8);  // and its words still read
    save(browser, "host-browser-nothing-chosen", {"Insert path"});

    ASSERT_TRUE(browser.model().listing() && !browser.model().listing()->entries.empty());
    browser.model().select(browser.model().listing()->entries.front().name);
    test::pumpEvents();
    ASSERT_TRUE(insert->isEnabled());
    EXPECT_EQ(fillAt(), on.fill.rgb());
    save(browser, "host-browser-chosen", {"Insert path"});
}

// A blocked attach control looks it: its paperclip is drawn far fainter than a live one, and
// it does not show the pointing hand.
TEST_P(UploadGallery, ABlockedAttachControlLooksDisabled) {
    QWidget header;
    header.resize(120, 40);
    header.setAutoFillBackground(true);
    QPalette bg = header.palette();
    bg.setColor(QPalette::Window, Theme::current().palette().bg);
    header.setPalette(bg);
    AttachFilesControl control(*queue, {}, {}, &header);
    control.move(40, 6);
    header.show();
    auto* clip = control.findChild<QAbstractButton*>("attachFilesButton");
    ASSERT_TRUE(clip && clip->isVisible());
    // The strongest contrast any pixel of the paperclip makes with the background.
    auto ink = [&] {
        QApplication::processEvents();
        const QImage shot = header.grab(QRect(control.pos() + clip->pos(), clip->size())).toImage();
        const QColor ground = Theme::current().palette().bg;
        double most = 1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                most = std::max(most, test::contrast(shot.pixelColor(x, y), ground));
        return most;
    };
    ASSERT_TRUE(clip->isEnabled());
    const double live = ink();
    EXPECT_EQ(clip->cursor().shape(), Qt::PointingHandCursor);
    workspace.status = WorkspaceStatus::completed;
    queue->setWorkspace(workspace);
    ASSERT_FALSE(clip->isEnabled());
    const double blocked = ink();
    EXPECT_GE(live, 3.0);
    EXPECT_LE(blocked, 2.0) << "live " << live;
    EXPECT_NE(clip->cursor().shape(), Qt::PointingHandCursor);
    save(header, "attach-control-blocked");
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, UploadGallery, ::testing::Bool());

}  // namespace
}  // namespace varnu
