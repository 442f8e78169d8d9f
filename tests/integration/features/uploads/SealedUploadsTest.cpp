// Uploads into an end-to-end encrypted workspace of the development control plane: the
// store binds the queue to the live session's driver, the file travels sealed over the
// session's own socket, the agent writes it into the uploads folder and its sealed receipt
// comes back through the channel.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "attach/APIClientAttachAuth.h"
#include "attach/WorkspaceSession.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "devserver/UploadArea.h"
#include "e2e/E2EAttachDriver.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "e2e/SealedMemory.h"
#include "features/uploads/UploadStore.h"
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
        uploads = std::make_unique<UploadStore>(*model, UploadCalls::live(*api), *auth, clock);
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
        UploadCoordinator& queue = uploads->bind(workspace, *sessions);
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
    UploadCoordinator& early = uploads->bind(workspace, *sessions);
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

// The queue lives on the workspace's live entry and goes with it: closing the tab ends the
// entry, its queue and the sealed upload that waited for its receipt.
TEST_F(SealedUploadsTest, TheQueueLivesOnTheWorkspacesEntry) {
    UploadCoordinator& queue = openTrusted();
    EXPECT_EQ(UploadStore::queue(*sessions->live(kWorkspace)), &queue);
    EXPECT_EQ(&uploads->bind(workspace, *sessions), &queue);
    QPointer<UploadCoordinator> held(&queue);
    sessions->detach(kWorkspace);
    EXPECT_TRUE(held.isNull());
    EXPECT_EQ(sessions->live(kWorkspace), nullptr);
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
    UploadCoordinator& queue = uploads->bind(plain, *sessions);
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
