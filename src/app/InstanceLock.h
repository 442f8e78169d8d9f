#pragma once

#include <QString>

namespace varnu {

// An exclusive lock on a file, held for the life of this object (or until unlock()), that
// the system lets go of when its holder dies: a lock left by a crash is simply free again.
// The file names its holder as Qt's lock files do (pid, process name and host on the first
// lines), so copies locking either way read whom they yield to.
//
// The file is not synced to disk: it speaks of this boot's processes only, and a sync on
// every start costs a millisecond on an idle disk and far more on a busy one.
class InstanceLock {
public:
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock when it is free. When another holds it, answers false and sets
    // `holderPid` to the pid its file names, waiting a moment for a holder that has just
    // taken it to name itself (0 when it names none).
    bool tryLock(qint64& holderPid);
    bool isLocked() const { return m_fd >= 0; }
    // Lets go and removes the file.
    void unlock();

private:
    QString m_path;
    int m_fd = -1;
};

}  // namespace varnu
