#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "app/InstanceLock.h"

namespace varnu {
namespace {

QByteArray firstLine(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine().trimmed();
}

TEST(InstanceLock, OneHolderAtATimeAndTheFileNamesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.lock"));
    const qint64 me = QCoreApplication::applicationPid();
    InstanceLock first(path), second(path);
    qint64 holder = -1;
    ASSERT_TRUE(first.tryLock(holder));
    EXPECT_EQ(firstLine(path), QByteArray::number(me));

    EXPECT_FALSE(second.tryLock(holder));
    EXPECT_EQ(holder, me);
    EXPECT_FALSE(second.isLocked());

    first.unlock();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(second.tryLock(holder));
    EXPECT_EQ(firstLine(path), QByteArray::number(me));

    // A file a holder that died left behind, naming a pid and more: nobody holds it.
    second.unlock();
    {
        QFile stale(path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("999999999\nvarnu\nsomewhere-else\nand a longer tail than ours\n");
    }
    EXPECT_TRUE(first.tryLock(holder));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArrayList lines = written.readAll().split('\n');
    EXPECT_EQ(lines.value(0), QByteArray::number(me));
    EXPECT_FALSE(lines.contains("and a longer tail than ours"));
}

// A holder takes the lock first and names itself a moment later; a copy that looks in
// between waits for the name rather than yield to nobody, or to the holder before it.
TEST(InstanceLock, ACopyThatLooksWhileTheHolderIsNamingItselfReadsTheNewName) {
    const qint64 me = QCoreApplication::applicationPid();
    const struct {
        const char* left;  // what the file says while the holder is naming itself
    } cases[] = {{""}, {"999999999\nvarnu\nthe holder before, gone\n"}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("app.lock"));
        {
            QFile before(path);
            ASSERT_TRUE(before.open(QIODevice::WriteOnly));
            before.write(c.left);
        }
        // The holder: its own open file, locked, naming itself 40 ms later.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        std::thread naming([fd, me] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            const QByteArray name = QByteArray::number(me) + "\nvarnu\nhere\n";
            EXPECT_EQ(::ftruncate(fd, 0), 0);
            EXPECT_EQ(::pwrite(fd, name.constData(), size_t(name.size()), 0), name.size());
        });
        InstanceLock lock(path);
        qint64 holder = -1;
        EXPECT_FALSE(lock.tryLock(holder));
        naming.join();
        EXPECT_EQ(holder, me) << "the file said: " << c.left;
        ::close(fd);
    }
}

// The lock belongs to the holding process: held while it runs, free the moment it ends,
// however it ends.
TEST(InstanceLock, HeldByAnotherProcessUntilItEnds) {
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "no flock(1) to hold the lock from another process";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.lock"));
    // flock(1) keeps the lock itself (-o: its command does not inherit it); the command
    // reads its input, so it ends with this test.
    QProcess other;
    other.start(flock, {QStringLiteral("-o"), path, QStringLiteral("-c"),
                        QStringLiteral("echo held; exec cat")});
    ASSERT_TRUE(other.waitForReadyRead(10000));
    ASSERT_EQ(other.readLine().trimmed(), "held");

    InstanceLock lock(path);
    qint64 holder = -1;
    EXPECT_FALSE(lock.tryLock(holder));
    EXPECT_EQ(holder, 0) << "the other process wrote no pid in the file";

    other.kill();
    ASSERT_TRUE(other.waitForFinished(10000));
    other.closeWriteChannel();
    EXPECT_TRUE(lock.tryLock(holder));
}

}  // namespace
}  // namespace varnu
