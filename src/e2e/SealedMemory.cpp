#include "e2e/SealedMemory.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

#include "platform/SecretStore.h"
#include "platform/VarnuKeychain.h"
#include "wire/JsonReader.h"
#include "wire/RecordText.h"

namespace varnu {

SealedMemory::SealedMemory(SecretStore& store, QString service)
    : m_store(store), m_service(std::move(service)) {}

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

std::optional<QSet<QString>> SealedMemory::load() const {
    const SecretRead read = m_store.read(m_service, QLatin1String(kAccount));
    switch (read.kind) {
        case SecretRead::Kind::refused:
            VarnuKeychain::nota(QLatin1String(kAccount) + QStringLiteral(": accesso NEGATO, ") +
                                VarnuKeychain::descrizione(read.status, read.message));
            return std::nullopt;
        case SecretRead::Kind::absent:
            return QSet<QString>{};
        case SecretRead::Kind::item:
            break;
    }
    if (std::optional<QSet<QString>> ids = decode(read.data))
        return ids;
    VarnuKeychain::nota(QStringLiteral("e2e-sealed: elenco illeggibile — riparto da zero"));
    return QSet<QString>{};
}

SealedMemory::Verdict SealedMemory::admit(const QString& workspaceId, bool e2eEnabled) {
    if (!e2eEnabled) {
        if (m_seen.contains(workspaceId))
            return Verdict::lost;
        const std::optional<QSet<QString>> stored = load();
        if (!stored)
            return Verdict::unknown;
        if (!stored->contains(workspaceId))
            return Verdict::plain;
        m_seen.insert(workspaceId);
        return Verdict::lost;
    }
    m_seen.insert(workspaceId);
    std::optional<QSet<QString>> stored = load();
    if (!stored) {
        // Writing now would replace every remembered workspace with this one.
        VarnuKeychain::nota(QStringLiteral(
            "e2e-sealed: lettura negata — il workspace cifrato resta ricordato solo fino "
            "all'uscita"));
        return Verdict::sealed;
    }
    if (!stored->contains(workspaceId)) {
        stored->insert(workspaceId);
        const SecretWrite written =
            m_store.save(m_service, QLatin1String(kAccount), encode(*stored));
        if (!written.ok)
            VarnuKeychain::nota(QLatin1String(kAccount) + QStringLiteral(": scrittura NEGATA, ") +
                                VarnuKeychain::descrizione(written.status, written.message) +
                                QStringLiteral(" — il workspace cifrato resta ricordato solo "
                                               "fino all'uscita"));
    }
    return Verdict::sealed;
}

}  // namespace varnu
