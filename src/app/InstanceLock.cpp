#include "app/InstanceLock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <cerrno>
#include <chrono>
#include <thread>

namespace varnu {

namespace {

constexpr qsizetype kMaxLockBytes = 4096;
// Another holder letting go between our open and our lock removes the file we opened;
// the lock is then taken on a fresh file, a few times at most.
constexpr int kAttempts = 3;

qint64 pidNamedIn(int fd) {
    char buffer[64] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return 0;
    const QByteArray first = QByteArray(buffer, n).split('\n').value(0).trimmed();
    bool ok = false;
    const qint64 pid = first.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// A holder writes its name just after it takes the lock: a copy that looks in between finds
// the file empty, or still naming the holder before it (gone now), and would yield to the
// wrong process. It looks again for a moment, until the name is of a running process.
constexpr int kNameLooks = 50;
constexpr std::chrono::milliseconds kNameLookPause{2};

bool isRunning(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

qint64 runningHolderNamedIn(int fd) {
    qint64 pid = pidNamedIn(fd);
    for (int look = 1; look < kNameLooks && !isRunning(pid); ++look) {
        std::this_thread::sleep_for(kNameLookPause);
        pid = pidNamedIn(fd);
    }
    return pid;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock() {
    unlock();
}

bool InstanceLock::tryLock(qint64& holderPid) {
    holderPid = 0;
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            holderPid = runningHolderNamedIn(fd);
            ::close(fd);
            return false;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) != 0 || ::lstat(path.constData(), &named) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            ::close(fd);
            continue;
        }
        const QByteArray holder =
            QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
            QFileInfo(QCoreApplication::applicationFilePath())
                .fileName()
                .toUtf8()
                .left(kMaxLockBytes / 2) +
            '\n' + QSysInfo::machineHostName().toUtf8().left(kMaxLockBytes / 4) + '\n';
        if (::ftruncate(fd, 0) != 0 || !writeAll(fd, holder)) {
            ::unlink(path.constData());
            ::close(fd);
            return false;
        }
        m_fd = fd;
        return true;
    }
    return false;
}

void InstanceLock::unlock() {
    if (m_fd < 0)
        return;
    // Removed while still held: a copy waiting on this file finds it gone once it gets the
    // lock, and takes a fresh one.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace varnu
