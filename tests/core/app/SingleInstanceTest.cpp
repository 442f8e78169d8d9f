/*
 * Runs several SingleInstance objects inside one process to check that the first to claim a folder
 * becomes primary and later ones yield, passing on their URL. A claim is a coroutine: it takes the
 * lock file, and if another copy holds it, reaches that copy over a local socket, which then
 * raises activationRequested and perhaps urlReceived. The socket is real and needs the event loop
 * pumped, while retries and relaunch waits run on a manual clock, so tests that wait on both have
 * to drive both. A claim comes before anything else on an instance.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <optional>

#include "app/SingleInstance.h"
#include "platform/Diagnostics.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using Outcome = SingleInstance::Outcome;

// Runs a claim to its end, pumping the event loop (the hand-over uses a real socket).
std::optional<SingleInstance::Result> claimNow(SingleInstance& instance, QString url = {},
                                               std::optional<qint64> waitFor = std::nullopt) {
    // The coroutine writes here through a reference, so the variable has to outlive the task and
    // is declared first.
    std::optional<SingleInstance::Result> result;
    // The lambda is kept in a variable because its coroutine reaches the captures through the
    // lambda object; calling a temporary would leave them dangling after the first suspension.
    auto run = [&]() -> QCoro::Task<> { result = co_await instance.claim(url, waitFor); };
    auto task = run();
    if (!test::spinUntil([&] { return result.has_value(); })) {
        ADD_FAILURE() << "the claim did not finish";
        // A value is returned so that callers using -> on the result stay valid. The test has
        // already failed, and the pid of -1 matches no expected result.
        return SingleInstance::Result{SingleInstance::Outcome::Primary, -1};
    }
    return result;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    // A new folder for each test, so no lock or socket carries over from one to the next.
    QTemporaryDir dir;
    test::ManualClock clock;
    // All copies here live in this process, so a primary's own pid and the holder's pid a yielding
    // copy reports are the same number.
    const qint64 me = QCoreApplication::applicationPid();
};

TEST_F(SingleInstanceTest, FirstCopyRunsAndALaterOneYieldsHandingOverItsUrl) {
    SingleInstance first(clock, dir.path());
    ASSERT_EQ(claimNow(first), (SingleInstance::Result{Outcome::Primary, me}));
    EXPECT_TRUE(first.isPrimary());
    // The spies are attached after the first claim, so what they count comes from later copies.
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    QSignalSpy urls(&first, &SingleInstance::urlReceived);

    SingleInstance second(clock, dir.path());
    EXPECT_EQ(claimNow(second, "varnu://workspace/ab12"),
              (SingleInstance::Result{Outcome::Yielded, me}));
    EXPECT_FALSE(second.isPrimary());
    // The yielding copy can finish before the first one has read the message, so the signal is
    // waited for. By the time the URL has arrived, the activation must have been counted as well.
    ASSERT_TRUE(test::spinUntil([&] { return urls.count() == 1; }));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(urls.at(0).at(0).toString(), "varnu://workspace/ab12");

    // A copy without a URL only brings the first one forward.
    SingleInstance third(clock, dir.path());
    EXPECT_EQ(claimNow(third)->outcome, Outcome::Yielded);
    ASSERT_TRUE(test::spinUntil([&] { return activated.count() == 2; }));
    EXPECT_EQ(urls.count(), 1);
}

TEST_F(SingleInstanceTest, ALockLeftByACopyThatDiedIsTakenOver) {
    // A lock file naming a pid that no longer runs, and its socket file, as after a crash.
    {
        // The content does not decide anything by itself: the file is closed again and no lock is
        // held on it, so the claim below has to succeed despite the pid it names.
        QFile lock(QDir(dir.path()).filePath("app.varnu.desktop.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("999999999\n" + QCoreApplication::applicationName().toUtf8() + "\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
        // A plain file sits where the socket belongs, so listening works only if the leftover is
        // cleared out of the way.
        QFile socket(QDir(dir.path()).filePath("app.varnu.desktop.instance"));
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(clock, dir.path());
    EXPECT_EQ(claimNow(instance)->outcome, Outcome::Primary);
    // And it listens on a fresh socket: a later copy reaches it.
    QSignalSpy activated(&instance, &SingleInstance::activationRequested);
    SingleInstance later(clock, dir.path());
    EXPECT_EQ(claimNow(later)->outcome, Outcome::Yielded);
    EXPECT_TRUE(test::spinUntil([&] { return activated.count() == 1; }));
}

TEST_F(SingleInstanceTest, GarbageOnTheSocketIsIgnored) {
    SingleInstance instance(clock, dir.path());
    ASSERT_EQ(claimNow(instance)->outcome, Outcome::Primary);
    QSignalSpy activated(&instance, &SingleInstance::activationRequested);
    QSignalSpy urls(&instance, &SingleInstance::urlReceived);
    // Four ways to be wrong: not JSON, JSON that is not an object, a url that is not a string, and
    // a message 10 bytes over the limit that never ends its line.
    for (const QByteArray& junk : {QByteArray("not json\n"), QByteArray("[1,2]\n"),
                                   QByteArray(R"({"url":7})"
                                              "\n"),
                                   QByteArray(SingleInstance::kMaxMessageBytes + 10, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(instance.socketPath());
        ASSERT_TRUE(
            test::spinUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(junk);
        socket.flush();
        // The outcome is not checked: the instance may hang up or keep waiting, and abort() ends
        // the connection from this side either way.
        test::spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 500);
        socket.abort();
    }
    // Gives a late signal time to arrive; without it the zero counts could pass simply because
    // nothing had been delivered yet.
    test::runEventsFor(100);
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(urls.count(), 0);
    EXPECT_TRUE(instance.isPrimary());
}

// Start-up may take the lock first and open the socket once its window is up: a copy
// started in between keeps trying, and reaches it as soon as it listens.
TEST_F(SingleInstanceTest, ACopyThatListensLaterIsReachedOnceItListens) {
    SingleInstance first(clock, dir.path());
    std::optional<SingleInstance::Result> claimed;
    auto claimFirst = [&]() -> QCoro::Task<> {
        claimed = co_await first.claim({}, std::nullopt, SingleInstance::Listening::Later);
    };
    auto firstTask = claimFirst();
    ASSERT_TRUE(test::spinUntil([&] { return claimed.has_value(); }));
    EXPECT_EQ(claimed->outcome, Outcome::Primary);
    EXPECT_TRUE(first.isPrimary());
    // Being primary rests on the lock alone; the socket path appears with listen().
    EXPECT_FALSE(QFile::exists(first.socketPath()));
    QSignalSpy urls(&first, &SingleInstance::urlReceived);

    SingleInstance second(clock, dir.path());
    std::optional<SingleInstance::Result> result;
    auto run = [&]() -> QCoro::Task<> {
        result = co_await second.claim(QStringLiteral("varnu://later"), std::nullopt);
    };
    auto task = run();
    // Events run but the clock stands still, so the second copy stays in its pause between
    // attempts.
    test::runEventsFor(100);
    EXPECT_FALSE(result.has_value()) << "gave up while the first copy was still starting";

    first.listen();
    first.listen();  // once is enough; a second call changes nothing
    // A new attempt needs the clock to end the pause and then the event loop to carry the socket
    // traffic, so the two alternate. Up to three rounds are allowed, and the loop stops at the
    // first result.
    for (int pause = 0; pause < 3 && !result; ++pause) {
        clock.advance(std::chrono::milliseconds(100));
        test::spinUntil([&] { return result.has_value(); }, 500);
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (SingleInstance::Result{Outcome::Yielded, me}));
    ASSERT_TRUE(test::spinUntil([&] { return urls.count() == 1; }));
    EXPECT_EQ(urls.at(0).at(0).toString(), "varnu://later");
}

TEST_F(SingleInstanceTest, ARelaunchedCopyWaitsForTheCopyThatStartedIt) {
    // Held by pointer so that the old copy can be destroyed in the middle of the test, which
    // releases its lock.
    auto old = std::make_unique<SingleInstance>(clock, dir.path());
    ASSERT_EQ(claimNow(*old)->outcome, Outcome::Primary);

    SingleInstance relaunched(clock, dir.path());
    std::optional<SingleInstance::Result> result;
    // The pid to wait for is this process's own, because the old copy lives here too.
    auto run = [&]() -> QCoro::Task<> { result = co_await relaunched.claim({}, me); };
    auto task = run();
    clock.advance(1000ms);
    EXPECT_FALSE(result.has_value()) << "decided while the old copy still held on";
    old.reset();  // the old copy quits
    // One poll after the release is enough. Taking the lock needs no socket, so the result is
    // there without pumping events.
    clock.advance(SingleInstance::kRelaunchPoll);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->outcome, Outcome::Primary);
}

TEST_F(SingleInstanceTest, ARelaunchedCopyYieldsWhenTheOldCopyOutstaysTheWait) {
    SingleInstance old(clock, dir.path());
    ASSERT_EQ(claimNow(old)->outcome, Outcome::Primary);
    SingleInstance relaunched(clock, dir.path());
    std::optional<SingleInstance::Result> result;
    auto run = [&]() -> QCoro::Task<> { result = co_await relaunched.claim({}, me); };
    auto task = run();
    // One poll beyond the full wait, so the deadline has passed when the lock is last looked at.
    clock.advance(SingleInstance::kRelaunchWait + SingleInstance::kRelaunchPoll);
    // Unlike taking over, yielding goes through the real socket, so the event loop has to run
    // before the result arrives.
    ASSERT_TRUE(test::spinUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, (SingleInstance::Result{Outcome::Yielded, me}));
}

TEST_F(SingleInstanceTest, WaitingIsOnlyForTheNamedCopy) {
    SingleInstance old(clock, dir.path());
    ASSERT_EQ(claimNow(old)->outcome, Outcome::Primary);
    // Named some other pid: the holder is not the copy that relaunched us, so no waiting.
    SingleInstance other(clock, dir.path());
    // The clock never moves in this test, so a copy that did wait would hang and claimNow would
    // report it.
    EXPECT_EQ(claimNow(other, {}, me + 1)->outcome, Outcome::Yielded);
}

// The lock and the socket go only where no other local user can create them first; else
// the copy runs on its own and says why, once.
TEST_F(SingleInstanceTest, HandOverOnlyInAFolderPrivateToTheUser) {
    struct Case {
        const char* name;
        std::function<bool(const QString& path)> make;  // false: cannot be set up here
        // The end of the expected diagnostic line, right after the folder's path.
        const char* why;
    };
    // The folder the link case points at. It is private itself, so that case can be refused only
    // for being a link.
    const QString target = QDir(dir.path()).filePath("target");
    ASSERT_TRUE(QDir().mkdir(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto folderWith = [](QFile::Permissions mode) {
        // Set the mode after making the folder: mkdir's mode passes through the umask.
        return [mode](const QString& path) {
            return QDir().mkdir(path) && QFile::setPermissions(path, mode);
        };
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Each entry breaks one requirement: mode, type or owner. The modes are read as octal digits:
    // owner 7, group read and enter 5, others 0 gives the 750 in the message.
    const Case cases[] = {
        {"shared",
         folderWith(owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
         "has mode 777, not 700"},
        {"group", folderWith(owner | QFile::ReadGroup | QFile::ExeGroup), "has mode 750, not 700"},
        {"link", [&](const QString& path) { return QFile::link(target, path); }, "is not a folder"},
        {"file",
         [](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly);
         },
         "is not a folder"},
        {"stranger",
         [&](const QString& path) {
             // Only root can give a folder away.
             return ::geteuid() == 0 && QDir().mkdir(path, owner) &&
                    ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
         },
         "is owned by uid 65534"},
    };
    for (const Case& c : cases) {
        const QString path = QDir(dir.path()).filePath(c.name);
        // A case that cannot be set up is skipped without failing, as happens to the stranger case
        // when the tests do not run as root.
        if (!c.make(path))
            continue;
        QByteArrayList lines;
        // The sink holds a reference to this round's list, so it is taken out again below before
        // the list goes out of scope.
        Diagnostics::setSink([&](const QByteArray& l) { lines << l; });
        SingleInstance first(clock, path), second(clock, path);
        EXPECT_EQ(claimNow(first), (SingleInstance::Result{Outcome::Primary, me})) << c.name;
        EXPECT_TRUE(first.isPrimary()) << c.name;
        // With no lock to share, the second copy cannot know about the first and becomes primary
        // too.
        EXPECT_EQ(claimNow(second)->outcome, Outcome::Primary) << c.name;
        Diagnostics::setSink({});
        // Two copies, one line from each.
        ASSERT_EQ(lines.size(), 2) << c.name;
        EXPECT_EQ(lines[0], "[varnu] single-instance hand-over off: " + QFile::encodeName(path) +
                                " " + c.why + "\n")
            << c.name;
        EXPECT_FALSE(QFile::exists(first.lockPath())) << c.name;
        EXPECT_FALSE(QFile::exists(first.socketPath())) << c.name;
        // Also checked after the link case, where a lock or socket created through the link would
        // land here.
        EXPECT_TRUE(QDir(target).isEmpty()) << c.name;
    }

    // A missing folder is made private, and the hand-over works in it.
    const QString fresh = QDir(dir.path()).filePath("fresh");
    SingleInstance first(clock, fresh), second(clock, fresh);
    EXPECT_EQ(claimNow(first)->outcome, Outcome::Primary);
    // Qt reports the owner's bits twice: as the owner's and as this user's.
    const QFile::Permissions user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // Masking out both sets of owner bits leaves those for group and others, which must all be
    // clear.
    EXPECT_EQ(QFile::permissions(fresh) & ~(owner | user), QFile::Permissions());
    EXPECT_EQ(claimNow(second)->outcome, Outcome::Yielded);
}

// A runtime folder is used as given. The temp folder is shared between users, so the fallback
// carries the effective uid in its name to keep them apart.
TEST(SingleInstanceFolder, WithoutARuntimeFolderAPerUserFolderInTemp) {
    EXPECT_EQ(SingleInstance::defaultDirectory("/run/user/1000"), "/run/user/1000");
    const QString fallback = SingleInstance::defaultDirectory({});
    EXPECT_EQ(
        fallback,
        QDir(QDir::tempPath()).filePath(QStringLiteral("app.varnu.desktop-%1").arg(::geteuid())));
}

TEST(SingleInstanceText, YieldLine) {
    EXPECT_EQ(SingleInstance::yieldText(4242),
              QString::fromUtf8("already running as pid 4242 — bringing it forward and exiting"));
}

}  // namespace
}  // namespace varnu
