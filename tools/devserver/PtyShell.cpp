/*
 * Runs an interactive shell on a pseudo-terminal and passes its output on as text. The constructor
 * forks the shell and watches the master side; readAvailable then drains it, holds back a split
 * character, keeps a bounded replay and emits output(). stop() tears everything down silently,
 * while end() and the shell's own exit emit exited() after it. The watcher needs a running event
 * loop in the object's thread.
 */
#include "devserver/PtyShell.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>

namespace varnu::dev {

namespace {
// Bytes at the end of `bytes` that start an unfinished UTF-8 sequence.
qsizetype unfinishedTail(const QByteArray& bytes) {
    // A UTF-8 sequence has at most four bytes, so an unfinished one has at most three and looking
    // further back is pointless.
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, n); ++back) {
        const auto b = std::uint8_t(bytes[n - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        const int need = (b & 0xE0) == 0xC0   ? 2
                         : (b & 0xF0) == 0xE0 ? 3
                         : (b & 0xF8) == 0xF0 ? 4
                                              : 1;
        // For the three-byte E2 82 AC, a chunk ending in E2 82 finds the lead at back 2 with need
        // 3, so 2 bytes are held; with AC present, back is 3 and nothing is.
        return need > back ? back : 0;
    }
    // No lead byte within reach, as after a complete four-byte character: nothing to hold back.
    return 0;
}
}  // namespace

PtyShell::PtyShell(const QString& folder, int cols, int rows, QObject* parent) : QObject(parent) {
    QDir().mkpath(folder);
    // Prepared before the fork, because encoding the name allocates memory, which the child must
    // not do.
    const QByteArray dir = QFile::encodeName(folder);
    const bool haveBash = QFile::exists("/bin/bash");
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols > 0 ? cols : 80);
    ws.ws_row = static_cast<unsigned short>(rows > 0 ? rows : 24);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        // Child: only async-signal-safe calls until exec.
        if (chdir(dir.constData()) != 0)
            _exit(127);
        setenv("TERM", "xterm-256color", 1);
        setenv("HOME", dir.constData(), 1);
        setenv("PS1", "\\w $ ", 1);
        unsetenv("PROMPT_COMMAND");
        if (haveBash)
            execl("/bin/bash", "bash", "--noprofile", "--norc", "-i", static_cast<char*>(nullptr));
        // Reached when bash is absent or could not be started, since execl returns only on
        // failure.
        execl("/bin/sh", "sh", "-i", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return;
    m_pid = pid;
    m_master = master;
    // readAvailable reads until the terminal is empty; without O_NONBLOCK its last read would
    // freeze the event loop.
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Keeps processes started later from inheriting the master and holding the terminal open.
    fcntl(m_master, F_SETFD, FD_CLOEXEC);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyShell::readAvailable);
}

PtyShell::~PtyShell() {
    stop();
}

// May be called repeatedly, as each part is skipped once released. The notifier goes first so that
// it never watches a closed descriptor.
void PtyShell::stop() {
    m_notifier.reset();
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
    if (m_pid > 0) {
        ::kill(pid_t(m_pid), SIGHUP);
        ::kill(pid_t(m_pid), SIGKILL);
        int status = 0;
        // Collects the killed shell so that no zombie remains, and tries again when a signal
        // interrupts the wait.
        while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
}

// Emits exited() only if a shell was running; the destructor calls stop() directly and so emits
// nothing.
void PtyShell::end() {
    if (!running())
        return;
    stop();
    Q_EMIT exited();
}

void PtyShell::write(const QByteArray& bytes) {
    qsizetype done = 0;
    // The terminal may take only part of the bytes, so the loop goes on from where the last write
    // ended.
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;  // a full PTY drops the rest: a development stand-in, not a transport
        done += n;
    }
}

void PtyShell::resize(int cols, int rows) {
    if (m_master < 0 || cols <= 0 || rows <= 0 || cols > 1000 || rows > 1000)
        return;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    // The kernel tells the foreground programs about a new size with SIGWINCH, so they can redraw.
    ioctl(m_master, TIOCSWINSZ, &ws);
}

QString PtyShell::replay() const {
    return QString::fromUtf8(m_replay);
}

void PtyShell::readAvailable() {
    // Starts with the bytes held back last time, so a character split between two reads is whole
    // again.
    QByteArray chunk = m_carry;
    m_carry.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            chunk.append(buf, n);
            // Lets the event loop run during a flood of output; the notifier fires again for what
            // is left.
            if (chunk.size() >= 1024 * 1024)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // EOF or EIO: the shell has gone.
        if (!chunk.isEmpty())
            Q_EMIT output(QString::fromUtf8(chunk));
        // Stopped before the signal, so receivers find the shell already gone.
        stop();
        Q_EMIT exited();
        return;
    }
    const qsizetype tail = unfinishedTail(chunk);
    m_carry = chunk.right(tail);
    chunk.chop(tail);
    if (chunk.isEmpty())
        return;
    m_replay.append(chunk);
    if (m_replay.size() > kReplayLimit) {
        // Moves the cut past continuation bytes so that the replay starts at a whole character: if
        // 2 bytes are over and the third is a continuation byte, 3 are removed.
        qsizetype cut = m_replay.size() - kReplayLimit;
        while (cut < m_replay.size() && (std::uint8_t(m_replay[cut]) & 0xC0) == 0x80)
            ++cut;
        m_replay.remove(0, cut);
    }
    Q_EMIT output(QString::fromUtf8(chunk));
}

}  // namespace varnu::dev
