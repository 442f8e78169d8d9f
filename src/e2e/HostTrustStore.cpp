/*
 * Keeps the accepted host fingerprints of all users as one JSON item in the secret store. Reads go
 * through loadAll, which tells a refused read from an empty table, and then pick the current
 * user's part by userKey. record changes one entry in the loaded table and saves the whole of it,
 * so it must start from a successful load or the other users' pins would be lost.
 */
#include "e2e/HostTrustStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>

#include "platform/Clock.h"
#include "platform/SecretStore.h"
#include "platform/VarnuKeychain.h"
#include "wire/JsonReader.h"
#include "wire/RecordText.h"
#include "wire/TokenStore.h"

namespace varnu {
namespace {

// Pins store their time as seconds since 2001-01-01 00:00:00 UTC, a floating-point number.
constexpr qint64 kReferenceEpochMs = 978'307'200'000;

// The difference is taken in whole milliseconds before dividing, so 1.5 s after the reference time
// gives 1500 / 1000.0 = 1.5; earlier times come out negative.
double referenceSeconds(const QDateTime& t) {
    return double(t.toMSecsSinceEpoch() - kReferenceEpochMs) / 1000.0;
}

// Rounding matters because seconds * 1000.0 can land just under a whole number, and truncating
// would then lose a millisecond.
QDateTime fromReferenceSeconds(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(
        kReferenceEpochMs + qint64(std::llround(seconds * 1000.0)), QTimeZone::utc());
}

// One stored pin: every member present, of its type, the origin one of the two known.
struct StoredPin {
    PinnedHost pin;
    static StoredPin fromJson(const JsonReader& r) {
        StoredPin stored;
        stored.pin.fingerprint = r.required<QString>("fingerprint");
        stored.pin.confirmedAt = fromReferenceSeconds(r.required<double>("confirmedAt"));
        const QString origin = r.required<QString>("origin");
        if (origin == QLatin1String("thisMac"))
            stored.pin.origin = PinnedHost::Origin::thisMac;
        else if (origin == QLatin1String("account"))
            stored.pin.origin = PinnedHost::Origin::account;
        else
            DecodeError::fail({}, QStringLiteral("unknown origin"));
        return stored;
    }
};

}  // namespace

HostTrustStore::HostTrustStore(SecretStore& store, QString service, Clock& clock)
    : m_store(store), m_service(std::move(service)), m_clock(clock) {}

// Member names and origin strings must stay in step with StoredPin::fromJson. One pin gives
// {"u1":{"h1":{"confirmedAt":1.5,"fingerprint":"ab12","origin":"account"}}}, with shortened
// values.
QByteArray HostTrustStore::encode(const Table& table) {
    QJsonObject users;
    for (const auto& [user, pins] : table) {
        QJsonObject hosts;
        for (const auto& [host, pin] : pins)
            hosts.insert(host, QJsonObject{{"fingerprint", pin.fingerprint},
                                           {"confirmedAt", referenceSeconds(pin.confirmedAt)},
                                           {"origin", pin.origin == PinnedHost::Origin::thisMac
                                                          ? "thisMac"
                                                          : "account"}});
        users.insert(user, hosts);
    }
    return QJsonDocument(users).toJson(QJsonDocument::Compact);
}

std::optional<HostTrustStore::Table> HostTrustStore::decode(const QByteArray& json) {
    using Stored = std::map<QString, std::map<QString, StoredPin>>;  // user -> host -> pin
    const std::optional<Stored> stored = decodeIfFits<Stored>(json);
    if (!stored)
        return std::nullopt;
    Table table;
    for (const auto& [user, hosts] : *stored) {
        // Indexing creates the user's entry even when it holds no hosts, so an empty user survives
        // a round trip through encode.
        Pins& pins = table[user];
        for (const auto& [host, entry] : hosts)
            pins.emplace(host, entry.pin);
    }
    return table;
}

// A session that is refused, absent or doesn't decode yields the anonymous key. Pins are filed
// under this key, so those written for a user id aren't found while it returns "anonymous".
QString HostTrustStore::userKey() const {
    const SecretRead read = m_store.read(m_service, QLatin1String(VarnuKeychain::kSessionAccount));
    if (read.kind == SecretRead::Kind::refused) {
        VarnuKeychain::nota(QLatin1String(VarnuKeychain::kSessionAccount) +
                            QStringLiteral(": accesso NEGATO, ") +
                            VarnuKeychain::descrizione(read.status, read.message));
    } else if (read.kind == SecretRead::Kind::item) {
        if (const auto session = StoredSession::fromKeyringJson(read.data))
            return session->userId;
    }
    return QLatin1String(kAnonymous);
}

std::variant<HostTrustStore::Table, int> HostTrustStore::loadAll() const {
    const SecretRead read = m_store.read(m_service, QLatin1String(kAccount));
    switch (read.kind) {
        case SecretRead::Kind::refused:
            VarnuKeychain::nota(QLatin1String(kAccount) + QStringLiteral(": accesso NEGATO, ") +
                                VarnuKeychain::descrizione(read.status, read.message));
            return read.status;
        case SecretRead::Kind::absent:
            return Table{};
        case SecretRead::Kind::item:
            break;
    }
    // An item that was read but doesn't decode counts as an empty table, unlike a refusal, so the
    // next record() replaces it.
    if (std::optional<Table> table = decode(read.data))
        return *table;
    VarnuKeychain::nota(QStringLiteral("e2e-host-trust: impronte illeggibili — riparto da zero"));
    return Table{};
}

void HostTrustStore::saveAll(const Table& table) {
    // Write failures are silent: the next resolution asks again or adopts the account's
    // record.
    m_store.save(m_service, QLatin1String(kAccount), encode(table));
}

// A refusal and a user without pins both give an empty map, so pin() can't tell them apart;
// record() calls loadAll itself because it must.
HostTrustStore::Pins HostTrustStore::allPins() const {
    const auto loaded = loadAll();
    const Table* table = std::get_if<Table>(&loaded);
    if (!table)
        return {};
    const auto it = table->find(userKey());
    return it == table->end() ? Pins{} : it->second;
}

std::optional<PinnedHost> HostTrustStore::pin(const QString& hostId) const {
    const Pins pins = allPins();
    const auto it = pins.find(hostId);
    if (it == pins.end())
        return std::nullopt;
    return it->second;
}

void HostTrustStore::record(const QString& hostId, const QString& fingerprint,
                            PinnedHost::Origin origin) {
    auto loaded = loadAll();
    Table* table = std::get_if<Table>(&loaded);
    if (!table) {
        VarnuKeychain::nota(
            QLatin1String(kAccount) +
            QStringLiteral(": il portachiavi ha negato la lettura — la verifica di ") + hostId +
            QStringLiteral(" NON viene salvata (riscriverei il cassetto da vuoto)"));
        return;
    }
    // Indexing starts an empty set for a user not yet in the table. An existing pin of the host is
    // replaced whole, time and origin included, so an adopted one becomes thisMac once confirmed
    // here.
    Pins pins = (*table)[userKey()];
    pins[hostId] = PinnedHost{fingerprint, m_clock.now().toUTC(), origin};
    (*table)[userKey()] = std::move(pins);
    saveAll(*table);
}

}  // namespace varnu
