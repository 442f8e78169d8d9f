#include <gtest/gtest.h>

#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/WorkspaceListView.h"
#include "attach/WorkspaceSession.h"
#include "devserver/AttachArea.h"
#include "devserver/DemoState.h"
#include "e2e/E2EGate.h"
#include "e2e/SealedMemory.h"
#include "e2e/ui/E2EBannerView.h"
#include "features/workspace/ui/WorkspaceDetail.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "state/SessionStore.h"
#include "state/WorkspaceLive.h"
#include "support/RunTask.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

// The signed-in keyring, except that it refuses to say which workspaces were seen sealed.
// Counts those reads and notes whether one ran on the UI thread.
class SealedRefusingStore final : public SecretStore {
public:
    explicit SealedRefusingStore(SecretStore& inner) : m_inner(inner) {}
    SecretRead read(const QString& service, const QString& account) override {
        if (account != QLatin1String(SealedMemory::kAccount))
            return m_inner.read(service, account);
        ++sealedReads;
        if (QThread::currentThread() == qApp->thread())
            readOnUiThread = true;
        return SecretRead::refusal(kUnavailable, QStringLiteral("the keyring is locked"));
    }
    SecretWrite add(const QString& s, const QString& a, const QByteArray& d) override {
        return m_inner.add(s, a, d);
    }
    SecretWrite update(const QString& s, const QString& a, const QByteArray& d) override {
        return m_inner.update(s, a, d);
    }
    SecretWrite remove(const QString& s, const QString& a) override { return m_inner.remove(s, a); }

    std::atomic<int> sealedReads = 0;
    std::atomic<bool> readOnUiThread = false;

private:
    SecretStore& m_inner;
};

// The app as it starts on a desktop: the keyring read in order on a thread of its own.
class PlainWorkspaceKeyringTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        keyringThread.setMaxThreadCount(1);
        QThreadPool* pool = &keyringThread;
        AppServices::System system{*settings, clock, refusing};
        system.keyring = [pool](std::function<void()> job) { pool->start(std::move(job)); };
        services = std::make_unique<AppServices>(system);
        test::runTask(services->model().boot());
        showShell(QSize(1200, 800));
    }
    void TearDown() override {
        SignedInFixture::TearDown();
        keyringThread.waitForDone();
    }

    SealedRefusingStore refusing{secrets};
    QThreadPool keyringThread;
};

TEST_F(PlainWorkspaceKeyringTest, APlainWorkspaceAttachesWhenTheKeyringRefusesAndSaysSoOnce) {
    using Kind = WorkspaceSession::State::Kind;
    const QString id = dev::DemoState::kDemoWorkspaceId;
    shell->tabs().openWorkspace(id);
    auto* page = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(page, nullptr);
    WorkspaceSession* session = page->session();
    ASSERT_TRUE(test::spinUntil([&] { return session->state().kind == Kind::ready; }, 10000))
        << int(session->state().kind);
    EXPECT_FALSE(refusing.readOnUiThread);
    EXPECT_GE(refusing.sealedReads, 1);
    // Told once, over the terminal, that nothing checked the unencrypted answer.
    ASSERT_TRUE(page->e2eBanner()->banner().has_value());
    EXPECT_EQ(page->e2eBanner()->banner()->text, QString::fromUtf8(E2EGate::kUncheckedText));
    EXPECT_FALSE(page->showsBlockedPanel());

    // The agent's side goes away: the session's own trouble would have a banner of its own,
    // but one banner shows at a time, the encryption one first.
    server->area<dev::AttachArea>().endShell(id);
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const Kind k = session->state().kind;
            return k == Kind::reconnecting || k == Kind::stuck || k == Kind::closed;
        },
        10000))
        << int(session->state().kind);
    EXPECT_TRUE(page->e2eBanner()->isVisibleTo(page));
    EXPECT_FALSE(page->findChild<QWidget*>("pageBanner")->isVisibleTo(page));

    // A second plain workspace opens too, without the notice again.
    shell->tabs().openWorkspace(QStringLiteral("w_fix"));
    auto* second = qobject_cast<WorkspaceDetail*>(shell->page());
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(
        test::spinUntil([&] { return second->session()->state().kind == Kind::ready; }, 10000));
    EXPECT_FALSE(second->e2eBanner()->banner().has_value());
    EXPECT_FALSE(refusing.readOnUiThread);
}

TEST_F(PlainWorkspaceKeyringTest, AWorkspaceSeenSealedHereNeverGoesClear) {
    using Kind = WorkspaceSession::State::Kind;
    const QString id = QStringLiteral("w_fix");
    std::optional<Workspace> record;
    for (const Workspace& w : services->model().workspaces())
        if (w.id == id)
            record = w;
    ASSERT_TRUE(record);
    WorkspaceSession& session = services->sessions().ensure(id)->session();

    // Reported encrypted once in this process (whatever admission then finds)...
    Workspace sealed = *record;
    sealed.e2eEnabled = true;
    session.open(sealed);
    ASSERT_TRUE(test::spinUntil([&] { return session.state().kind != Kind::connecting; }, 10000));

    // ...and then reported clear: blocked, never attached, the keyring still refusing.
    Workspace clear = *record;
    clear.e2eEnabled = false;
    session.open(clear);
    ASSERT_TRUE(test::spinUntil([&] { return session.state().kind == Kind::e2eBlocked; }, 10000))
        << int(session.state().kind);
    EXPECT_EQ(session.state().block.kind, E2EBlock::Kind::encryptionLost);
    EXPECT_FALSE(test::spinUntil([&] { return session.state().kind == Kind::ready; }, 500));
    EXPECT_FALSE(refusing.readOnUiThread);
}

}  // namespace
}  // namespace varnu
