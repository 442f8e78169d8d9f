#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace varnu::dev {

// A real shell in a pseudo-terminal, started in a sandbox folder: what a simulated host
// runs for a workspace's terminal. The child is killed and reaped when the object goes.
class PtyShell : public QObject {
    Q_OBJECT
public:
    // Keeps this much of the latest output for the replay of a new attach.
    static constexpr qsizetype kReplayLimit = 256 * 1024;

    PtyShell(const QString& folder, int cols, int rows, QObject* parent = nullptr);
    ~PtyShell() override;

    bool running() const { return m_pid > 0; }
    qint64 pid() const { return m_pid; }
    void write(const QByteArray& bytes);
    void resize(int cols, int rows);
    // The latest output, cut at a character boundary.
    QString replay() const;
    // Ends the shell as if it had exited: the child is killed and `exited` follows.
    void end();

Q_SIGNALS:
    void output(const QString& text);
    void exited();

private:
    void readAvailable();
    void stop();

    int m_master = -1;
    qint64 m_pid = -1;
    QByteArray m_carry;  // an unfinished UTF-8 sequence
    QByteArray m_replay;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace varnu::dev
