// Plain uploads against the development control plane: files dropped on the queue arrive
// byte-identical in the workspace's uploads folder over the real upload socket; the
// socket's refusals, the agent's refusal, the held acknowledgement and the idle close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "../../wire/DomainFixture.h"
#include "attach/APIClientAttachAuth.h"
#include "devserver/AttachArea.h"
#include "devserver/Sandbox.h"
#include "devserver/UploadArea.h"
#include "features/uploads/UploadAttachSocket.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/ui/AttachFilesControl.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using UploadKind = UploadItem::Phase::Kind;

class UploadsDevServerTest : public test::DomainFixture {
protected:
    void SetUp() override {
        DomainFixture::SetUp();
        ASSERT_TRUE(local.isValid());
        auth = std::make_unique<APIClientAttachAuth>(*client);
        workspace.id = dev::DemoState::kDemoWorkspaceId;
        workspace.status = WorkspaceStatus::running;
        workspace.path = dev::Sandbox::demoProject();
        queue = std::make_unique<UploadCoordinator>(
            UploadCoordinator::Services{UploadCalls::live(*client), clock,
                                        [this](const QString& id) {
                                            return std::make_unique<UploadAttachSocket>(*auth,
                                                                                        clock, id);
                                        }},
            workspace, YouAre{"demo", 1000, "active"}, nullptr);
        queue->insertIntoTerminal = [this](const QString& text) { typed << text; };
    }
    void TearDown() override {
        queue.reset();
        auth.reset();
        DomainFixture::TearDown();
    }

    QUrl file(const QString& name, const QByteArray& bytes) {
        QFile f(local.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }
    static QByteArray randomBytes(qint64 n) {
        QByteArray out(n, Qt::Uninitialized);
        for (qint64 i = 0; i < n; ++i)
            out[i] = char(QRandomGenerator::global()->bounded(256));
        return out;
    }
    QString uploadsFolder() {
        return dev::sandbox(*server).localPath(
            dev::Sandbox::uploadsDir(dev::Sandbox::demoProject()));
    }
    QByteArray landed(const QString& name) {
        QFile f(uploadsFolder() + '/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Runs until every row has finished, moving the manual clock along for the pacing.
    bool finish(int timeoutMs = 60000) {
        return test::spinUntil(
            [&] {
                // Virtual time moves only for the pacing; the agent's answers take real time.
                for (const UploadItem& i : queue->items())
                    if (i.phase.kind == UploadKind::sending) {
                        clock.advance(50ms);
                        break;
                    }
                return queue->activeCount() == 0;
            },
            timeoutMs);
    }
    const UploadItem& item(size_t i) const { return queue->items().at(i); }

    QTemporaryDir local;
    std::unique_ptr<APIClientAttachAuth> auth;
    Workspace workspace;
    std::unique_ptr<UploadCoordinator> queue;
    QStringList typed;
};

TEST_F(UploadsDevServerTest, FilesArriveByteIdenticalAndTheirPathsAreTyped) {
    const QByteArray one = randomBytes(1);
    const QByteArray exact = randomBytes(kUploadChunkBytes);
    const QByteArray over = randomBytes(kUploadChunkBytes + 1);
    const QByteArray paced = randomBytes(160 * kUploadChunkBytes + 7);
    queue->enqueue({file("one.bin", one), file("exact.bin", exact), file("with space.bin", over),
                    file("paced.bin", paced)});
    ASSERT_TRUE(finish());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(item(i).phase.kind, UploadKind::done)
            << item(i).name.toStdString() << ": "
            << (item(i).phase.failure ? item(i).phase.failure->message().toStdString() : "");
    EXPECT_EQ(landed("one.bin"), one);
    EXPECT_EQ(landed("exact.bin"), exact);
    EXPECT_EQ(landed("with space.bin"), over);
    EXPECT_EQ(landed("paced.bin"), paced);
    EXPECT_EQ(item(2).phase.relPath, ".varnu/uploads/with space.bin");
    EXPECT_EQ(typed,
              (QStringList{".varnu/uploads/one.bin ", ".varnu/uploads/exact.bin ",
                           "'.varnu/uploads/with space.bin' ", ".varnu/uploads/paced.bin "}));
    // The same name again lands beside the first, never over it.
    queue->enqueue({file("one.bin", "second")});
    ASSERT_TRUE(finish());
    EXPECT_EQ(item(4).phase.relPath, ".varnu/uploads/one-1.bin");
    EXPECT_EQ(landed("one.bin"), one);
}

TEST_F(UploadsDevServerTest, TwentyMebibytesArriveWhole) {
    const QByteArray limit = randomBytes(kMaxUploadBytes);
    queue->enqueue({file("limit.bin", limit)});
    ASSERT_TRUE(finish(120000));
    ASSERT_EQ(item(0).phase.kind, UploadKind::done);
    EXPECT_TRUE(landed("limit.bin") == limit);
}

TEST_F(UploadsDevServerTest, RefusedAttachesBecomeTheRowsFailure) {
    auto& attach = server->area<dev::AttachArea>();
    const struct {
        dev::AttachArea::Refusal refusal;
        UploadFailure expected;
    } cases[] = {
        {{"no_agent_user", "", 4500, ""},
         UploadFailure::socketRefused(
             "not registered on this agent — ask an admin to map you to a UNIX user")},
        {{"", "", 4401, ""},
         UploadFailure::socketRefused(
             "your session expired — reconnect the terminal, then attach again")},
        {{"", "", 4404, ""}, UploadFailure::socketRefused("workspace not found")},
        {{"", "", 1012, ""},
         UploadFailure::connectionLost("Varnu is updating — attach again in a moment")},
        {{"", "", 4503, ""}, UploadFailure::connectionLost("connection lost")},
    };
    size_t row = 0;
    for (const auto& c : cases) {
        attach.refuseNextAttach(workspace.id, c.refusal);
        queue->enqueue({file("a.txt", "a")});
        ASSERT_TRUE(finish());
        ASSERT_TRUE(item(row).phase.failure);
        EXPECT_EQ(*item(row).phase.failure, c.expected) << c.refusal.closeCode;
        ++row;
    }
    // The next file attaches again and goes through.
    queue->enqueue({file("b.txt", "b")});
    ASSERT_TRUE(finish());
    EXPECT_EQ(item(row).phase.kind, UploadKind::done);
}

TEST_F(UploadsDevServerTest, TheAgentsRefusalTheSilentAgentAndTheIdleClose) {
    auto& uploads = server->area<dev::UploadArea>();
    uploads.refuseNext = "disk full";
    queue->enqueue({file("a.txt", "a")});
    ASSERT_TRUE(finish());
    EXPECT_EQ(*item(0).phase.failure, UploadFailure::rejected("disk full"));

    // No acknowledgement within 90 s: the row says the file may have landed, and it did.
    uploads.holdAcks = true;
    queue->enqueue({file("b.txt", "bee")});
    ASSERT_TRUE(test::spinUntil([&] { return item(1).phase.kind == UploadKind::finishing; }));
    clock.advance(89s);
    test::runEventsFor(50);
    EXPECT_EQ(item(1).phase.kind, UploadKind::finishing);
    clock.advance(1s);
    ASSERT_TRUE(test::spinUntil([&] { return queue->activeCount() == 0; }));
    EXPECT_EQ(*item(1).phase.failure, UploadFailure::ackTimedOut());
    EXPECT_EQ(landed("b.txt"), "bee");

    // Cancelled while waiting: at once, late.
    queue->enqueue({file("c.txt", "c")});
    ASSERT_TRUE(test::spinUntil([&] { return item(2).phase.kind == UploadKind::finishing; }));
    queue->cancel(item(2).id);
    ASSERT_TRUE(test::spinUntil([&] { return queue->activeCount() == 0; }));
    EXPECT_EQ(*item(2).phase.failure, UploadFailure::cancelledLate());
    uploads.holdAcks = false;

    // Idle for 6 s, the upload socket closes on the server too.
    auto& attach = server->area<dev::AttachArea>();
    EXPECT_EQ(attach.sockets(workspace.id).size(), 1);
    clock.advance(6s);
    EXPECT_TRUE(test::spinUntil([&] { return attach.sockets(workspace.id).isEmpty(); }));
    EXPECT_FALSE(queue->hasTransport());
}

// The agent refuses a file as soon as it is announced, while the client is still sending its
// chunks: the answer waits under its upload id, the client finishes the upload (no frame of
// it left half-sent) and the row fails at once with the agent's words, never after the 90 s
// wait. The socket then carries the next file.
TEST_F(UploadsDevServerTest, AnAnswerBeforeTheLastFrameEndsTheRowWithIt) {
    auto& uploads = server->area<dev::UploadArea>();
    uploads.refuseAtBegin = "no space left on the device";
    const QByteArray paced = randomBytes(170 * kUploadChunkBytes + 3);
    queue->enqueue({file("early.bin", paced)});
    // The pacing holds the chunks after the 150th until the clock moves: the answer is in
    // while the row is still sending, and it waits there.
    ASSERT_TRUE(test::spinUntil([&] { return uploads.chunks >= 150; }));
    ASSERT_TRUE(test::spinUntil([&] { return uploads.log.size() >= 2; }));
    ASSERT_EQ(uploads.log.size(), 2);
    EXPECT_TRUE(uploads.log[1].startsWith("ack "));
    EXPECT_EQ(item(0).phase.kind, UploadKind::sending);
    ASSERT_TRUE(finish());
    ASSERT_TRUE(item(0).phase.failure);
    EXPECT_EQ(*item(0).phase.failure, UploadFailure::rejected("no space left on the device"));
    // The end frame left before the row failed; the agent may read it a moment later.
    ASSERT_TRUE(test::spinUntil([&] { return uploads.log.size() == 3; }))
        << uploads.log.join(", ").toStdString();
    EXPECT_TRUE(uploads.log[0].startsWith("begin "));
    EXPECT_TRUE(uploads.log[1].startsWith("ack "));
    EXPECT_TRUE(uploads.log[2].startsWith("end "));  // every frame went out, the end included
    EXPECT_EQ(uploads.chunks, 171);
    EXPECT_EQ(landed("early.bin"), "<missing>");
    EXPECT_TRUE(typed.isEmpty());

    queue->enqueue({file("after.txt", "after")});
    ASSERT_TRUE(finish());
    EXPECT_EQ(item(1).phase.kind, UploadKind::done);
    EXPECT_EQ(landed("after.txt"), "after");
}

// A peer that floods the upload socket with acknowledgements nobody asked for: ids are random
// per attempt, so none of them is ever claimed, and the socket keeps none of them. The one for
// the upload it began still comes through, early or awaited.
TEST_F(UploadsDevServerTest, StrayAcknowledgementsAreNotKept) {
    auto& uploads = server->area<dev::UploadArea>();
    auto& attach = server->area<dev::AttachArea>();
    uploads.holdAcks = true;
    UploadAttachSocket socket(*auth, clock, workspace.id);
    test::runTask(socket.open());
    ASSERT_TRUE(socket.attached());
    socket.send(UploadFrame::begin(QStringLiteral("u-awaited"), QStringLiteral("a.txt"), 1, 1));
    const QString longPath(1000, QChar('p'));
    for (int i = 0; i < 20000; ++i)
        attach.sendRaw(workspace.id,
                       QStringLiteral(R"({"type":"upload_ack","uploadId":"stray-%1","path":"%2"})")
                           .arg(i)
                           .arg(longPath));
    attach.sendRaw(
        workspace.id,
        QStringLiteral(R"({"type":"upload_ack","uploadId":"u-awaited","path":"/w/a.txt",)"
                       R"("relPath":".varnu/uploads/a.txt"})"));
    // Frames arrive in order: once the awaited one is in, every stray one was handled.
    const UploadAckFrame ack = test::runTask(socket.awaitAck(QStringLiteral("u-awaited"), 90s, {}));
    EXPECT_EQ(ack.relPath, QStringLiteral(".varnu/uploads/a.txt"));
    EXPECT_EQ(socket.earlyAckCount(), 0);
    // An ack for an upload never begun on this socket is not kept either.
    attach.sendRaw(workspace.id, QStringLiteral(R"({"type":"upload_ack","uploadId":"never"})"));
    socket.send(UploadFrame::begin(QStringLiteral("u-next"), QStringLiteral("b.txt"), 1, 1));
    attach.sendRaw(workspace.id, QStringLiteral(R"({"type":"upload_ack","uploadId":"u-next"})"));
    ASSERT_TRUE(test::spinUntil([&] { return socket.earlyAckCount() == 1; }));
    test::runEventsFor(50);
    EXPECT_EQ(socket.earlyAckCount(), 1);
}

// "Upload a file…" opens the file dialog; files chosen in it arrive byte-identical.
TEST_F(UploadsDevServerTest, FilesChosenInTheDialogArrive) {
    QWidget window;
    window.resize(640, 400);
    auto* control = new AttachFilesControl(*queue, {}, {}, &window);
    window.show();
    const QByteArray first = randomBytes(3 * kUploadChunkBytes + 5);
    file("first.bin", first);
    file("second note.txt", "second");
    file("left alone.txt", "not chosen");
    QMenu* menu = control->buildMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    ASSERT_EQ(menu->actions().front()->text(), QStringLiteral("Upload a file…"));
    menu->actions().front()->trigger();
    auto* dialog = window.findChild<QFileDialog*>("attachFilesDialog");
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(test::spinUntil([&] { return dialog->isVisible(); }));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Attach"));
    EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Attach to ")));
    EXPECT_TRUE(queue->items().empty());  // nothing before the person chooses

    dialog->setDirectory(local.path());
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(name) << "the dialog is not the widget one";
    name->setText(QStringLiteral("\"first.bin\" \"second note.txt\""));
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(buttons);
    QAbstractButton* attach = buttons->button(QDialogButtonBox::Open);
    ASSERT_TRUE(attach);
    EXPECT_EQ(attach->text(), QStringLiteral("Attach"));
    QTest::mouseClick(attach, Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return queue->items().size() == 2; }));
    ASSERT_TRUE(finish());
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(item(i).phase.kind, UploadKind::done) << item(i).name.toStdString();
    EXPECT_EQ(landed("first.bin"), first);
    EXPECT_EQ(landed("second note.txt"), "second");
    EXPECT_EQ(landed("left alone.txt"), "<missing>");
}

}  // namespace
}  // namespace varnu
