#include "e2e/SealedMemory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/Cancellation.h"
#include "platform/SecretStore.h"
#include "platform/VarnuKeychain.h"
#include "wire/JsonReader.h"
#include "wire/RecordText.h"

namespace varnu {

// What the memory knows, shared with the reads and writes under way on the keyring runner.
struct SealedMemory::Core {
    Core(SecretStore& store, QString service, WorkerRunner keyring)
        : store(store), service(std::move(service)), keyring(std::move(keyring)) {}
    SecretStore& store;
    QString service;
    WorkerRunner keyring;
    QSet<QString> seen;                   // this process's sightings, whatever the keyring did
    std::optional<QSet<QString>> stored;  // the keyring's list, once it was read
    bool reading = false;
    bool noticeGiven = false;
    // A keyring that refused is asked again only after a pause that doubles each time: every
    // judgement asks, and an upload asks for each of its chunks.
    std::function<qint64()> msNow = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    qint64 retryAt = 0;
    qint64 pauseMs = 0;

    bool mayAsk() const { return pauseMs == 0 || msNow() >= retryAt; }
    void refused() {
        pauseMs = pauseMs == 0 ? kFirstRetryMs : std::min(pauseMs * 2, kLongestRetryMs);
        retryAt = msNow() + pauseMs;
    }
};

SealedMemory::SealedMemory(SecretStore& store, QString service, WorkerRunner keyring)
    : m_core(std::make_shared<Core>(store, std::move(service), std::move(keyring))) {}

SealedMemory::~SealedMemory() = default;

void SealedMemory::setClockForTesting(std::function<qint64()> msNow) {
    m_core->msNow = std::move(msNow);
}

QByteArray SealedMemory::encode(const QSet<QString>& ids) {
    QStringList sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return QJsonDocument(QJsonObject{{"workspaces", QJsonArray::fromStringList(sorted)}})
        .toJson(QJsonDocument::Compact);
}

namespace {

// The stored list: every id a string.
struct StoredSealed {
    std::vector<QString> workspaces;
    static StoredSealed fromJson(const JsonReader& r) {
        return {r.required<std::vector<QString>>("workspaces")};
    }
};

}  // namespace

std::optional<QSet<QString>> SealedMemory::decode(const QByteArray& json) {
    const std::optional<StoredSealed> stored = decodeIfFits<StoredSealed>(json);
    if (!stored)
        return std::nullopt;
    return QSet<QString>(stored->workspaces.begin(), stored->workspaces.end());
}

namespace {

// One read of the stored list: the ids, or nullopt when the keyring refused.
std::optional<QSet<QString>> readStored(SecretStore& store, const QString& service) {
    const SecretRead read = store.read(service, QLatin1String(SealedMemory::kAccount));
    switch (read.kind) {
        case SecretRead::Kind::refused:
            VarnuKeychain::nota(QLatin1String(SealedMemory::kAccount) +
                                QStringLiteral(": accesso NEGATO, ") +
                                VarnuKeychain::descrizione(read.status, read.message));
            return std::nullopt;
        case SecretRead::Kind::absent:
            return QSet<QString>{};
        case SecretRead::Kind::item:
            break;
    }
    if (std::optional<QSet<QString>> ids = SealedMemory::decode(read.data))
        return ids;
    VarnuKeychain::nota(QStringLiteral("e2e-sealed: elenco illeggibile — riparto da zero"));
    return QSet<QString>{};
}

void writeStored(SecretStore& store, const QString& service, const QByteArray& data) {
    const SecretWrite written = store.save(service, QLatin1String(SealedMemory::kAccount), data);
    if (!written.ok)
        VarnuKeychain::nota(QLatin1String(SealedMemory::kAccount) +
                            QStringLiteral(": scrittura NEGATA, ") +
                            VarnuKeychain::descrizione(written.status, written.message) +
                            QStringLiteral(" — il workspace cifrato resta ricordato solo "
                                           "fino all'uscita"));
}

}  // namespace

void SealedMemory::write(Core& core) {
    const QByteArray data = encode(*core.stored);
    if (!core.keyring) {
        writeStored(core.store, core.service, data);
        return;
    }
    SecretStore* store = &core.store;
    runOn(core.keyring,
          [store, service = core.service, data] { writeStored(*store, service, data); });
}

void SealedMemory::adopt(Core& core, QSet<QString> stored) {
    // What this process saw sealed while the list was unknown joins it now.
    const qsizetype before = stored.size();
    stored.unite(core.seen);
    core.stored = std::move(stored);
    if (core.stored->size() != before)
        write(core);
}

std::optional<QSet<QString>> SealedMemory::readInPlace() const {
    return readStored(m_core->store, m_core->service);
}

QCoro::Task<> SealedMemory::load() {
    const std::shared_ptr<Core> core = m_core;
    if (core->stored || core->reading)
        co_return;
    if (!core->keyring) {
        if (std::optional<QSet<QString>> stored = readInPlace())
            adopt(*core, std::move(*stored));
        else
            core->refused();
        co_return;
    }
    core->reading = true;
    SecretStore* store = &core->store;
    const QString service = core->service;
    QCoro::Task<std::optional<QSet<QString>>> reading = onWorker<std::optional<QSet<QString>>>(
        [store, service] { return readStored(*store, service); }, core->keyring);
    std::optional<QSet<QString>> stored = co_await std::move(reading);
    core->reading = false;
    if (!stored)
        core->refused();
    else if (!core->stored)
        adopt(*core, std::move(*stored));
}

void SealedMemory::remember(const QString& workspaceId) {
    Core& core = *m_core;
    if (!core.stored) {
        // Writing now would replace every remembered workspace with this one.
        VarnuKeychain::nota(QStringLiteral(
            "e2e-sealed: lettura negata — il workspace cifrato resta ricordato solo fino "
            "all'uscita"));
        return;
    }
    if (core.stored->contains(workspaceId))
        return;
    core.stored->insert(workspaceId);
    write(core);
}

SealedMemory::Verdict SealedMemory::admit(const QString& workspaceId, bool e2eEnabled) {
    Core& core = *m_core;
    // Unknown without a runner: ask the keyring here. With one: ask it again in the
    // background, and judge with what is known now. Either way, once the pause after its last
    // refusal is over.
    if (!core.stored && core.mayAsk()) {
        if (!core.keyring) {
            if (std::optional<QSet<QString>> stored = readInPlace())
                adopt(core, std::move(*stored));
            else
                core.refused();
        } else {
            detach(load(), "read the sealed workspaces");
        }
    }
    if (e2eEnabled) {
        core.seen.insert(workspaceId);
        remember(workspaceId);
        return Verdict::sealed;
    }
    if (core.seen.contains(workspaceId))
        return Verdict::lost;
    if (!core.stored)
        return Verdict::unknown;
    if (!core.stored->contains(workspaceId))
        return Verdict::plain;
    core.seen.insert(workspaceId);
    return Verdict::lost;
}

bool SealedMemory::takeUnknownNotice() {
    if (m_core->stored || m_core->noticeGiven)
        return false;
    m_core->noticeGiven = true;
    return true;
}

}  // namespace varnu
