#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Worker.h"

namespace varnu {

class SecretStore;

// The workspaces this computer has seen end-to-end encrypted, kept in one secret-store item
// ("e2e-sealed") beside the host pins. Whether a workspace is encrypted comes from the
// control plane's answer on every open; remembering the sealed ones means an answer that
// later calls one of them unencrypted blocks instead of attaching in the clear, across
// restarts too.
//
// Given a keyring runner, the memory never touches the keyring on the caller's thread: the
// stored list is read once by load() on that runner (beside the stored session), kept here,
// and every change is written through on the same runner. When the keyring refused that
// read, the next judgement asks it again in the background; until it answers, a workspace
// reported unencrypted that this process never saw sealed is judged `unknown`. Without a
// runner the list is read where it is asked for, until a read succeeds. After a refusal the
// keyring is asked again only once a pause has passed (1 s, doubling up to a minute).
class SealedMemory {
public:
    static constexpr char kAccount[] = "e2e-sealed";
    static constexpr qint64 kFirstRetryMs = 1000;
    static constexpr qint64 kLongestRetryMs = 60000;

    enum class Verdict {
        plain,    // reported unencrypted and never seen encrypted here
        sealed,   // reported encrypted (and now remembered)
        lost,     // reported unencrypted, but seen encrypted before
        unknown,  // reported unencrypted, and the keyring has not said what it saw
    };

    SealedMemory(SecretStore& store, QString service, WorkerRunner keyring = {});
    ~SealedMemory();
    SealedMemory(const SealedMemory&) = delete;
    SealedMemory& operator=(const SealedMemory&) = delete;

    // Reads the stored list on the keyring runner, unless it is known or a read is on its way.
    QCoro::Task<> load();

    // Judges one answer about a workspace. An encrypted answer is remembered, in this process
    // even when the keyring refuses the write.
    Verdict admit(const QString& workspaceId, bool e2eEnabled);

    // True once per process, the first time it is asked while the stored list is unknown: the
    // person is told then that an unencrypted answer cannot be checked.
    bool takeUnknownNotice();

    // The time the pauses after a refusal are counted on (milliseconds, growing).
    void setClockForTesting(std::function<qint64()> msNow);

    // The stored form, exposed for tests: {"workspaces":["id", ...]}.
    static QByteArray encode(const QSet<QString>& ids);
    static std::optional<QSet<QString>> decode(const QByteArray& json);

private:
    struct Core;
    // The stored list as read in place (no runner), or nullopt when the keyring refused.
    std::optional<QSet<QString>> readInPlace() const;
    void remember(const QString& workspaceId);
    // Writes the known list through, on the runner when there is one.
    static void write(Core& core);
    static void adopt(Core& core, QSet<QString> stored);

    std::shared_ptr<Core> m_core;
};

}  // namespace varnu
