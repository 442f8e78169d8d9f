// Uploads into an end-to-end encrypted workspace of the development control plane: the
// store binds the queue to the live session's driver, the file travels sealed over the
// session's own socket, the agent writes it into the uploads folder and its sealed receipt
// comes back through the channel. The queue outlives a hibernated session, and the attach
// control follows the channel.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QTemporaryDir>

#include "attach/APIClientAttachAuth.h"
#include "attach/WorkspaceSession.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/E2EAttach.h"
#include "devserver/UploadArea.h"
#include "e2e/E2EAttachDriver.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "e2e/SealedMemory.h"
#include "features/uploads/UploadStore.h"
#include "features/uploads/ui/AttachFilesControl.h"
#include "platform/SecretStore.h"
#include "platform/VarnuKeychain.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;
using UploadKind = UploadItem::Phase::Kind;

class SealedUploadsTest : public test::DevServerFixture {
protected:
    static constexpr char kWorkspace[] = "w_nav_live";

    void SetUp() override {
        DevServerFixture::SetUp();
        savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        clock.setNow(QDateTime::currentDateTimeUtc());
        api = std::make_unique<APIClient>(secrets, clock);
        test::runTask(api->logIn(dev::DemoState::kDemoEmail, dev::DemoState::kDemoPassword));
        auth = std::make_unique<APIClientAttachAuth>(*api);
        model = std::make_unique<AppModel>(*api, &registry);
        test::runTask(model->reload());
        sessions = std::make_unique<SessionStore>(
            [this] {
                auto driver = std::make_unique<E2EAttachDriver>(
                    E2EGateServices::live(*api, &registry, &trust, &pins, &sealedMemory, clock),
                    clock);
                return std::make_unique<WorkspaceSession>(*auth, std::move(driver), clock);
            },
            clock);
        uploads =
            std::make_unique<UploadStore>(*model, *sessions, UploadCalls::live(*api), *auth, clock);
        for (const Workspace& w : model->workspaces())
            if (w.id == kWorkspace)
                workspace = w;
        ASSERT_TRUE(workspace.e2eEnabled);
    }
    void TearDown() override {
        uploads.reset();
        sessions.reset();
        model.reset();
        auth.reset();
        api.reset();
        Endpoints::setApiBaseForTesting(savedBase);
        DevServerFixture::TearDown();
    }

    // The page's part: binds the queue, then opens the session and trusts the host.
    UploadCoordinator& openTrusted() {
        UploadCoordinator& queue = uploads->bind(workspace);
        WorkspaceSession& session = sessions->ensure(kWorkspace)->session();
        session.open(workspace);
        E2EGate& gate = *session.encryption().gate();
        EXPECT_TRUE(test::spinUntil([&] { return bool(gate.prompt()); }));
        gate.onTrusted = [&session] { session.manualReconnect(); };
        test::runTask(gate.confirmTrust());
        EXPECT_TRUE(test::spinUntil([&] { return !queue.blocker(); }));
        return queue;
    }
    QUrl file(const QString& name, const QByteArray& bytes) {
        QFile f(local.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }
    QByteArray landed(const QString& name) {
        QFile f(server->area<dev::UploadArea>().localFolder(*server, kWorkspace) + '/' + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Moves the session's clock on for the pacing of sealed chunks, but never as far as the
    // agent's 90 s receipt deadline: the agent answers in real time, and a fast machine spins
    // many times before its answer comes.
    bool finish(UploadCoordinator& queue) {
        std::chrono::milliseconds moved{0};
        return test::spinUntil(
            [&] {
                if (moved < 30s) {
                    clock.advance(50ms);
                    moved += 50ms;
                }
                return queue.activeCount() == 0;
            },
            60000);
    }

    QTemporaryDir local;
    MemorySecretStore secrets;
    test::ManualClock clock;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<APIClientAttachAuth> auth;
    E2EDeviceRegistry registry{secrets, VarnuKeychain::service(), clock};
    HostTrustStore pins{secrets, VarnuKeychain::service(), clock};
    HostTrustService trust{pins};
    SealedMemory sealedMemory{secrets, VarnuKeychain::service()};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SessionStore> sessions;
    std::unique_ptr<UploadStore> uploads;
    Workspace workspace;
    QUrl savedBase;
};

TEST_F(SealedUploadsTest, SealedFilesArriveByteIdenticalAndNothingTravelsInTheClear) {
    // Before the channel is up the queue says why, in the relay's words.
    UploadCoordinator& early = uploads->bind(workspace);
    ASSERT_TRUE(early.blocker());
    EXPECT_EQ(early.blocker()->kind(), UploadFailure::Kind::channelNotReady);

    UploadCoordinator& queue = openTrusted();
    QStringList typed;
    queue.insertIntoTerminal = [&](const QString& text) { typed << text; };
    QByteArray secret(100000, Qt::Uninitialized);
    for (int i = 0; i < secret.size(); ++i)
        secret[i] = char((i * 131) ^ (i >> 7));
    secret.replace(0, 12, "zebra-secret");
    queue.enqueue({file("sealed one.bin", secret), file("b.txt", "bee")});
    ASSERT_TRUE(finish(queue));
    for (const UploadItem& item : queue.items())
        EXPECT_EQ(item.phase.kind, UploadKind::done)
            << (item.phase.failure ? item.phase.failure->message().toStdString() : "");
    EXPECT_EQ(landed("sealed one.bin"), secret);
    EXPECT_EQ(landed("b.txt"), "bee");
    EXPECT_EQ(typed, (QStringList{"'.varnu/uploads/sealed one.bin' ", ".varnu/uploads/b.txt "}));
    // The upload socket was never opened; the relay saw neither the name nor the bytes.
    for (const QString& frame : server->area<dev::AttachArea>().received) {
        EXPECT_FALSE(frame.contains("zebra")) << frame.left(200).toStdString();
        EXPECT_FALSE(frame.contains("sealed one")) << frame.left(200).toStdString();
    }
    EXPECT_TRUE(server->area<dev::UploadArea>().log.isEmpty());
}

// The queue lives as long as its tab, not as its session: the entry hibernates with one file
// on its way and one waiting, the session is kept until both have landed (a sealed file needs
// its channel), and then it goes while the queue and its rows stay for the tab.
TEST_F(SealedUploadsTest, HibernationLeavesTheQueueAndTheFilesOnTheirWay) {
    UploadCoordinator& bound = openTrusted();
    QPointer<UploadCoordinator> queue(&bound);
    QStringList typed;
    queue->insertIntoTerminal = [&](const QString& text) { typed << text; };
    queue->enqueue({file("first.bin", QByteArray(300000, 'f')), file("second.txt", "bee")});
    ASSERT_EQ(queue->items().at(0).phase.kind, UploadKind::sealing);
    ASSERT_EQ(queue->items().at(1).phase.kind, UploadKind::queued);

    sessions->hibernate(kWorkspace);
    ASSERT_TRUE(queue) << "the queue went with the hibernated entry";
    EXPECT_EQ(uploads->queue(kWorkspace), queue.data());
    ASSERT_TRUE(finish(*queue));
    ASSERT_EQ(queue->items().size(), 2u);
    for (const UploadItem& item : queue->items())
        EXPECT_EQ(item.phase.kind, UploadKind::done)
            << (item.phase.failure ? item.phase.failure->message().toStdString() : "");
    EXPECT_EQ(landed("first.bin"), QByteArray(300000, 'f'));
    EXPECT_EQ(landed("second.txt"), "bee");
    EXPECT_EQ(typed, (QStringList{".varnu/uploads/first.bin ", ".varnu/uploads/second.txt "}));
    // Nothing holds the session any more: the hibernation that waited happens.
    EXPECT_TRUE(test::spinUntil([&] { return sessions->live(kWorkspace) == nullptr; }));
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->items().size(), 2u);

    // The page shows again: the same queue, bound to the new session, whose channel it
    // follows from the start.
    EXPECT_EQ(&uploads->bind(workspace), queue.data());
    ASSERT_TRUE(queue->blocker());
    EXPECT_EQ(queue->blocker()->kind(), UploadFailure::Kind::channelNotReady);

    // Closing the tab ends it, and a sealed upload that waited for its receipt with it.
    uploads->keepOnly({});
    EXPECT_EQ(uploads->queue(kWorkspace), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(queue.isNull());
}

// The attach control follows the sealed channel: while a reconnect is blocked it is
// disabled and says why, a file handed to the queue anyway fails with that reason and
// nothing leaves, and once the channel is back it is enabled again.
TEST_F(SealedUploadsTest, TheAttachControlFollowsTheChannel) {
    UploadCoordinator& queue = openTrusted();
    AttachFilesControl control(queue, {}, {});
    auto* clip = control.findChild<QAbstractButton*>("attachFilesButton");
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->isEnabled());

    WorkspaceSession& session = sessions->ensure(kWorkspace)->session();
    E2EGate& gate = *session.encryption().gate();
    dev::E2EAttachArea::rotateHostKey(*server, workspace.agentHostId);
    session.manualReconnect();
    ASSERT_TRUE(test::spinUntil([&] { return gate.block().has_value(); }));
    const QString reason = E2EBanner(E2EBlock::of(E2EBlock::Kind::hostKeyChanged)).text;
    EXPECT_TRUE(test::spinUntil([&] { return !clip->isEnabled(); }));
    EXPECT_EQ(clip->toolTip(), reason);
    const qsizetype before = server->area<dev::AttachArea>().received.size();
    queue.enqueue({file("late.txt", "zebra-late")});
    ASSERT_EQ(queue.items().size(), 1u);
    EXPECT_EQ(queue.items()[0].phase.failure, UploadFailure::channelNotReady(reason));
    for (const QString& frame : server->area<dev::AttachArea>().received.mid(before))
        EXPECT_FALSE(frame.contains("late")) << frame.left(200).toStdString();
    EXPECT_TRUE(server->area<dev::UploadArea>().log.isEmpty());

    test::runTask(gate.verifyFingerprint());
    ASSERT_TRUE(gate.prompt());
    test::runTask(gate.confirmTrust());
    EXPECT_TRUE(test::spinUntil([&] { return clip->isEnabled(); }));
    EXPECT_FALSE(queue.blocker());
}

// A workspace this computer has seen encrypted and that the control plane now reports in the
// clear gets no upload in the clear: the queue asks the admission gate, as the terminal does,
// and shows its sentence; nothing reaches the upload socket.
TEST_F(SealedUploadsTest, AWorkspaceSeenSealedAndNowSaidPlainGetsNothingInTheClear) {
    Workspace plain;
    for (const Workspace& w : model->workspaces())
        if (w.id == QString::fromLatin1(dev::DemoState::kDemoWorkspaceId))
            plain = w;
    ASSERT_FALSE(plain.e2eEnabled);
    ASSERT_TRUE(sessionExists(plain.status));
    UploadCoordinator& queue = uploads->bind(plain);
    queue.setYouAre(YouAre{"demo", 1000, "active"});
    EXPECT_FALSE(queue.blocker());

    EXPECT_EQ(sealedMemory.admit(plain.id, true), SealedMemory::Verdict::sealed);
    const std::optional<UploadFailure> blocker = queue.blocker();
    ASSERT_TRUE(blocker);
    EXPECT_EQ(blocker->message(), E2EBanner(E2EBlock::of(E2EBlock::Kind::encryptionLost)).text);
    queue.enqueue({file("secret.txt", "zebra-secret")});
    ASSERT_TRUE(finish(queue));
    ASSERT_EQ(queue.items().size(), 1u);
    EXPECT_EQ(queue.items()[0].phase.failure, blocker);
    EXPECT_FALSE(queue.hasTransport());
    EXPECT_TRUE(server->area<dev::UploadArea>().log.isEmpty());
}

}  // namespace
}  // namespace varnu
