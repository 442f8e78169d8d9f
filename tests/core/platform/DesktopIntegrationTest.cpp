// The desktop's notification server, launcher badge and autostart entry, each against the
// real thing or a stand-in on the session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/DesktopNotifications.h"
#include "platform/LaunchAtLogin.h"
#include "platform/LauncherBadge.h"
#include "support/DevServerFixture.h"
#include "support/StandInNotificationServer.h"

namespace varnu {
namespace {

using test::spinUntil;

// The label changes form at two edges: zero and below give an empty string, so -3 and 0 look the
// same, and 100 is the first count shown as "99+".
TEST(LauncherBadge, LabelsCountsUpToNinetyNine) {
    const std::pair<int, const char*> cases[] = {{-3, ""},   {0, ""},      {1, "1"},
                                                 {99, "99"}, {100, "99+"}, {2500, "99+"}};
    for (const auto& [count, label] : cases)
        EXPECT_EQ(LauncherBadge::label(count), QString::fromLatin1(label)) << count;
}

TEST(LauncherBadge, SignalsTheCountOnlyWhenItChanges) {
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    LauncherBadge badge;
    QSignalSpy labels(&badge, &LauncherBadge::labelChanged);
    // Five calls give three signals. The second 3 is a plain repeat, and 120 follows 150 with the
    // same "99+" label, so what counts as a change is the label, not the number behind it.
    badge.set(3);
    badge.set(3);
    badge.set(150);
    badge.set(120);
    badge.set(0);
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0][0].toString(), "3");
    EXPECT_EQ(labels[1][0].toString(), "99+");
    EXPECT_EQ(labels[2][0].toString(), "");
    EXPECT_EQ(LauncherBadge::appUri(), "application://app.varnu.desktop.desktop");
}

TEST(LaunchAtLogin, WritesReadsAndRemovesTheAutostartEntry) {
    QTemporaryDir dir;
    // Neither level of this folder exists yet in the fresh temporary directory, so switching on
    // has to create both.
    const QString folder = dir.filePath("config/autostart");
    LaunchAtLogin login(nullptr, folder, QStringLiteral("/opt/my apps/var\"nu"));
    login.refresh();
    EXPECT_EQ(login.state(), LaunchAtLogin::State::off);

    login.set(true);
    EXPECT_EQ(login.state(), LaunchAtLogin::State::on);
    EXPECT_FALSE(login.lastError());
    QFile entry(login.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The escaping runs twice. The quoting rule of the Exec key turns the quote in the path into
    // \", and the rule for string values in a desktop entry doubles that backslash, so the file
    // holds var\\"nu. The space needs no escape, only the surrounding quotes.
    EXPECT_TRUE(text.contains("Exec=\"/opt/my apps/var\\\\\"nu\"\n")) << text.constData();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));

    // Switched off in the desktop's own settings: the entry stays but is hidden.
    {
        // The inner scope closes the file, which flushes the appended line to disk before
        // refresh() reads the entry again.
        QFile edit(login.entryPath());
        ASSERT_TRUE(edit.open(QIODevice::Append));
        edit.write("Hidden=true\n");
    }
    login.refresh();
    EXPECT_EQ(login.state(), LaunchAtLogin::State::off);

    // The state is already off here, but the hidden entry is still on disk. Switching off must
    // therefore delete the file even when the state does not change.
    login.set(false);
    EXPECT_FALSE(QFile::exists(login.entryPath()));
    EXPECT_EQ(login.state(), LaunchAtLogin::State::off);
}

TEST(LaunchAtLogin, AFolderThatCannotBeMadeLeavesItOffWithASentence) {
    QTemporaryDir dir;
    // A plain file stands where a parent directory is needed. Creating a folder below it fails for
    // every user, also for root, whom permission bits would not stop.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LaunchAtLogin login(nullptr, dir.filePath("file/autostart"), QStringLiteral("/bin/varnu"));
    login.refresh();
    login.set(true);
    EXPECT_EQ(login.state(), LaunchAtLogin::State::off);
    // Fatal on purpose: the next check dereferences the optional.
    ASSERT_TRUE(login.lastError());
    EXPECT_TRUE(login.lastError()->startsWith("Varnu couldn't add itself"))
        << login.lastError()->toStdString();
}

class DesktopNotificationsTest : public ::testing::Test {
protected:
    // A skip or a fatal failure here keeps the test body from running, so the bodies use both
    // pointers without checking them. The server comes first because the client is given its
    // service name.
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus";
        server = std::make_unique<test::StandInNotificationServer>();
        ASSERT_TRUE(server->ok());
        client = std::make_unique<DesktopNotifications>(nullptr, server->service());
    }
    // Declared before the client so that it is destroyed after it: the client never outlives the
    // server it talks to.
    std::unique_ptr<test::StandInNotificationServer> server;
    std::unique_ptr<DesktopNotifications> client;
};

TEST_F(DesktopNotificationsTest, PostingAgainReplacesAndWithdrawingCloses) {
    client->post("w.a", "a is asking permission", "body", "varnu.workspace");
    // Posted again before the server answered the first: still one notification.
    client->post("w.a", "a finished its turn", "body 2", "varnu.workspace");
    client->post("w.b", "b finished its turn", "body", "varnu.workspace");
    // received counts calls and showing counts what is on screen: three posts under two keys leave
    // two notifications.
    ASSERT_TRUE(spinUntil([&] { return server->received.size() == 3; }));
    EXPECT_EQ(server->showing.size(), 2);
    const auto& first = server->received[0];
    EXPECT_EQ(first.appName, "Varnu");
    EXPECT_EQ(first.actions, (QStringList{"default", "Open"}));
    EXPECT_EQ(first.hints.value("category").toString(), "varnu.workspace");
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "app.varnu.desktop");
    // The id given to the first post of w.a. The second post must have replaced it under the same
    // id, so looking that id up finds the newer summary.
    const uint aId = first.id;
    EXPECT_EQ(server->showing.value(aId).summary, "a finished its turn");

    // A key that was never posted has no notification behind it and must not disturb the others in
    // the list.
    client->withdraw({"w.a", "w.never-posted"});
    ASSERT_TRUE(spinUntil([&] { return !server->showing.contains(aId); }));
    EXPECT_TRUE(server->closed.contains(aId));
    // With w.a gone a single notification is left, so the first key is the id of w.b.
    EXPECT_FALSE(server->closed.contains(server->showing.firstKey()));
    ASSERT_TRUE(spinUntil([&] { return client->shown() == QStringList{"w.b"}; }));
}

TEST_F(DesktopNotificationsTest, AClickOnTheBodyReportsItsKey) {
    QSignalSpy clicks(client.get(), &DesktopNotifications::activated);
    client->post("w.b", "b", "body", "varnu.workspace");
    ASSERT_TRUE(spinUntil([&] { return server->received.size() == 1; }));
    // Until the server's answer is back this side cannot tell whose id it is: click on.
    const uint id = server->received[0].id;
    ASSERT_TRUE(spinUntil([&] {
        server->click(id);
        QCoreApplication::processEvents();
        return !clicks.isEmpty();
    }));
    // The loop above may have clicked several times before the first signal came through, so there
    // can be more than one, and each must carry the key rather than the server's id.
    for (const auto& click : clicks)
        EXPECT_EQ(click[0].toString(), "w.b");
}

TEST_F(DesktopNotificationsTest, WithdrawingWhileThePostIsOnItsWayClosesWhatItBrings) {
    client->post("w.c", "c", "body", "varnu.workspace");
    // No events are processed between the two calls, so the client has no id to close yet. It has
    // to remember the withdrawal and close the notification once the answer names it.
    client->withdraw({"w.c"});
    ASSERT_TRUE(spinUntil([&] { return server->closed.size() == 1; }));
    EXPECT_TRUE(server->showing.isEmpty());
    EXPECT_TRUE(client->shown().isEmpty());
}

}  // namespace
}  // namespace varnu
