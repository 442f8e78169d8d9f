/*
 * Runs single sign-on tests in which the dev server, the services under test and the simulated
 * browser share one process, while the callback arrives from a real child process. A model or link
 * flow asks the web session to open a URL, browse() fetches it, and the child's delivery comes
 * back through the instance's signal into that same session. Almost every step finishes on the
 * event loop, so the tests start an action, spin until it is done and only then check. The
 * fixture's runtime folder, API base and current child process are shared state that has to be set
 * up before a flow starts.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <memory>

#include "app/SingleInstance.h"
#include "devserver/DemoState.h"
#include "devserver/SsoBrowserArea.h"
#include "features/auth/LiveAuthService.h"
#include "features/auth/SignInModel.h"
#include "features/auth/SsoInviteModel.h"
#include "features/auth/SsoLinkFlow.h"
#include "platform/SecretStore.h"
#include "platform/WebAuthSession.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RunTask.h"
#include "wire/APIClient.h"
#include "wire/Endpoints.h"
#include "wire/GuestAPI.h"

namespace varnu {
namespace {

// The first string is the id the account's link list reports, the second the name used in text
// shown to the person, as in "GitHub is connected."
const SsoProvider kGitHub{QStringLiteral("github"), QStringLiteral("GitHub")};

// Single sign-on against the development control plane, end to end: the start page answers
// as a provider would, a stand-in browser follows its redirect to the app's scheme and, as
// the desktop would, starts a second copy of the app with the callback, which hands it to
// this process (the running copy) through the single-instance socket.
class SsoRoundTripTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        binary = QDir(QCoreApplication::applicationDirPath()).filePath("../bin/varnu");
        if (!QFileInfo::exists(binary))
            GTEST_SKIP() << "the app binary was not built";
        DevServerFixture::SetUp();
        // The API base is shared by the whole process, so the old value is read before it is
        // overridden and TearDown can put it back.
        m_savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        // The claim is made in this temporary folder, and browse() gives the child the same one as
        // XDG_RUNTIME_DIR. With different folders the child would not find this process.
        instance = std::make_unique<SingleInstance>(clock, runtime.path());
        ASSERT_EQ(test::runTask(instance->claim(QString(), std::nullopt)).outcome,
                  SingleInstance::Outcome::Primary);
        session = std::make_unique<WebAuthSession>([this](const QUrl& url) { return browse(url); });
        // Keeps what deliver() answered for each callback, so a test can tell an accepted address
        // from one that merely arrived.
        QObject::connect(instance.get(), &SingleInstance::urlReceived, session.get(),
                         [this](const QString& url) { delivered.append(session->deliver(url)); });
        api = std::make_unique<APIClient>(secrets, clock);
        auth = std::make_unique<LiveAuthService>(AuthCalls::live(*api), guest,
                                                 [this]() -> QCoro::Task<> {
                                                     ++reloads;
                                                     co_return;
                                                 });
        auth->setWebAuth(session.get());
    }
    void TearDown() override {
        if (copy && copy->state() != QProcess::NotRunning) {
            copy->kill();
            copy->waitForFinished(5000);
        }
        // The service was built from calls on api and holds a pointer to session, so it goes
        // before both.
        auth.reset();
        api.reset();
        session.reset();
        instance.reset();
        Endpoints::setApiBaseForTesting(m_savedBase);
        DevServerFixture::TearDown();
    }

    // The stand-in browser: loads the page, and where it redirects to the app's scheme,
    // starts a second copy of the app with that address.
    bool browse(const QUrl& url) {
        opened.append(url);
        QNetworkRequest request(url);
        // Left to follow redirects itself, the network manager would not hand back the answer
        // whose Location header is needed here, and it cannot load the app's own scheme.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            reply->deleteLater();
            const QString location = QString::fromUtf8(reply->rawHeader("Location"));
            // A missing header reads as an empty string, so an ordinary page or an error starts no
            // child.
            if (!location.startsWith(QLatin1StringView("varnu:")))
                return;
            // Assigning here destroys the previous QProcess, which kills a child still running. A
            // test with several flows therefore waits for copyEnded() between them.
            copy = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_RUNTIME_DIR", runtime.path());
            env.insert("QT_QPA_PLATFORM", "offscreen");
            env.insert("VARNU_API", "http://127.0.0.1:9/");
            // A new random suffix for each child, "test-" followed by 32 hex digits, so no two
            // children share one.
            env.insert("VARNU_KEYCHAIN_SUFFIX",
                       "test-" + QUuid::createUuid().toString(QUuid::Id128));
            copy->setProcessEnvironment(env);
            copy->start(binary, {location});
        });
        // True means only that the load was started; the redirect is handled later, from the event
        // loop.
        return true;
    }
    // Whether the second copy has come to its end. It may have ended already while the test
    // waited for the sign-in, and waiting on a process that has ended answers false.
    bool copyEnded() {
        // Also false when no child was ever started. The wait blocks this thread's event loop, so
        // the tests call it after spinning until the sign-in or link has ended.
        return copy && (copy->state() == QProcess::NotRunning ||
                        copy->waitForFinished(20000 * test::waitScale()));
    }
    dev::SsoBrowserArea& browserSide() { return server->area<dev::SsoBrowserArea>(); }

    QString binary;
    QTemporaryDir runtime;
    test::ManualClock clock;
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<WebAuthSession> session;
    QNetworkAccessManager network;
    std::unique_ptr<QProcess> copy;
    QList<QUrl> opened;
    QList<bool> delivered;
    MemorySecretStore secrets;
    GuestAPI guest;
    std::unique_ptr<APIClient> api;
    std::unique_ptr<LiveAuthService> auth;
    int reloads = 0;

private:
    QUrl m_savedBase;
};

TEST_F(SsoRoundTripTest, AKnownPersonIsSignedInThroughTheBrowserAndASecondCopy) {
    // Set before the sign-in starts, because the start page uses it to answer the browser's
    // request.
    browserSide().nextAnswer = dev::SsoBrowserArea::Answer{dev::DemoState::kDemoEmail, {}};
    SignInModel model(*auth);
    model.signInWith(kGitHub);
    ASSERT_TRUE(test::spinUntil([&] { return !model.busy(); }, 30000));
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_TRUE(api->isSignedIn());
    EXPECT_EQ(api->currentEmail(), QString(dev::DemoState::kDemoEmail));
    EXPECT_EQ(reloads, 1);
    // Comparing the whole list checks both that there was exactly one callback and that the
    // session accepted it.
    EXPECT_EQ(delivered, QList<bool>{true});
    ASSERT_TRUE(copyEnded());
    EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy->exitCode(), 0) << copy->readAllStandardError().toStdString();

    // The start URL carried the proof key and no credentials.
    ASSERT_EQ(opened.size(), 1);
    const QUrlQuery query(opened[0]);
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), QStringLiteral("S256"));
    // An S256 challenge is a SHA-256 hash of 32 bytes in unpadded base64url: 256 bits at 6 per
    // character is 42 full characters and 4 bits over, so 43.
    EXPECT_EQ(query.queryItemValue("code_challenge").size(), 43);
    EXPECT_EQ(query.queryItemValue("client"), QStringLiteral("mobile"));
}

TEST_F(SsoRoundTripTest, ANewPersonFinishesWithAnInviteCode) {
    browserSide().nextAnswer = dev::SsoBrowserArea::Answer{QStringLiteral("fresh@varnu.dev"), {}};
    SignInModel model(*auth);
    std::optional<SsoInviteHandoff> handoff;
    // The handoff is copied out of the signal, since the invite model is built from it only after
    // the sign-in has ended.
    QObject::connect(&model, &SignInModel::needsInvite,
                     [&](const SsoInviteHandoff& h, const SsoProvider&) { handoff = h; });
    model.signInWith(kGitHub);
    ASSERT_TRUE(test::spinUntil([&] { return !model.busy(); }, 30000));
    ASSERT_TRUE(handoff);
    EXPECT_EQ(handoff->email, QStringLiteral("fresh@varnu.dev"));
    EXPECT_FALSE(api->isSignedIn());

    SsoInviteModel invite(*auth, *handoff, kGitHub);
    // A refused code must not use up the handoff: the same model submits again below and succeeds.
    invite.setCode(QStringLiteral("VARNU-USED"));
    invite.submit();
    ASSERT_TRUE(test::spinUntil([&] { return !invite.busy(); }));
    EXPECT_EQ(invite.error(), QStringLiteral("That invite has already been used."));
    // The spaces around the code are deliberate; it has to be accepted with them, and the earlier
    // error has to clear.
    invite.setCode(QStringLiteral(" VARNU-OPEN "));
    invite.submit();
    ASSERT_TRUE(test::spinUntil([&] { return !invite.busy(); }));
    EXPECT_EQ(invite.error(), std::nullopt);
    EXPECT_TRUE(api->isSignedIn());
    EXPECT_EQ(api->currentEmail(), QStringLiteral("fresh@varnu.dev"));
}

TEST_F(SsoRoundTripTest, LinkingIsBelievedWhenTheAccountListsTheProvider) {
    SignInModel model(*auth);
    browserSide().nextAnswer = dev::SsoBrowserArea::Answer{dev::DemoState::kDemoEmail, {}};
    model.signInWith(kGitHub);
    ASSERT_TRUE(test::spinUntil([&] { return !model.busy(); }, 30000));
    ASSERT_TRUE(api->isSignedIn());
    ASSERT_TRUE(copyEnded());

    // The browser is not signed in to the web app: nothing can be connected.
    auto expired = test::startTask(SsoLinkFlow::connect(*auth, kGitHub));
    ASSERT_TRUE(test::spinUntil([&] { return expired->done; }, 30000));
    ASSERT_TRUE(expired->get());
    EXPECT_TRUE(expired->get()->action.has_value());
    ASSERT_TRUE(copyEnded());

    // The one change from the attempt above: the browser now has the demo account's web session,
    // so the same call can connect the provider.
    browserSide().browserUserId = QString(dev::DemoState::kDemoUserId);
    auto linked = test::startTask(SsoLinkFlow::connect(*auth, kGitHub));
    ASSERT_TRUE(test::spinUntil([&] { return linked->done; }, 30000));
    ASSERT_TRUE(linked->get());
    EXPECT_EQ(linked->get()->text,
              QStringLiteral("GitHub is connected. You can sign in to Varnu with it from now on."));
    // Asks the server for the account's links instead of relying on the flow's own success text.
    const SsoLinks links = test::runTask(ssoLinks(*api));
    ASSERT_EQ(links.links.size(), 1u);
    EXPECT_EQ(links.links[0].provider, QStringLiteral("github"));
    EXPECT_TRUE(links.hasPassword);
    const SsoUnlinkResult removed = test::runTask(unlinkSso(*api, QStringLiteral("github")));
    EXPECT_TRUE(removed.removed);
    EXPECT_TRUE(removed.links.empty());
}

}  // namespace
}  // namespace varnu
