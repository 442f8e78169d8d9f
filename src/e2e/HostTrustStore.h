#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <variant>

namespace varnu {

class Clock;
class SecretStore;

// The fingerprint of a host's X25519 key that one user accepted on this computer.
struct PinnedHost {
    enum class Origin {
        thisMac,  // compared and confirmed in this app
        account,  // adopted from the account's trust record, which already trusted it
    };
    QString fingerprint;    // 64 lowercase hex characters
    QDateTime confirmedAt;  // when the pin was written here
    Origin origin = Origin::thisMac;
    bool operator==(const PinnedHost&) const = default;
};

// Every user's pins of this computer in one secret-store item ("e2e-host-trust"), a JSON
// table user -> host id -> pin, read whole and written whole. The user is the signed-in
// session's user id, read fresh each time, or "anonymous".
class HostTrustStore {
public:
    static constexpr char kAccount[] = "e2e-host-trust";
    static constexpr char kAnonymous[] = "anonymous";
    using Pins = std::map<QString, PinnedHost>;  // host id -> pin
    using Table = std::map<QString, Pins>;       // user key -> pins

    HostTrustStore(SecretStore& store, QString service, Clock& clock);

    // The signed-in user's pin of the host; none when the item cannot be read.
    std::optional<PinnedHost> pin(const QString& hostId) const;
    // All of the signed-in user's pins (empty when there are none or the item is refused).
    Pins allPins() const;
    // Writes the user's pin of the host, replacing an earlier one. A refused read writes
    // nothing: writing then would replace every stored pin with this one.
    void record(const QString& hostId, const QString& fingerprint, PinnedHost::Origin origin);

    QString userKey() const;

    // The stored forms, exposed for tests.
    static QByteArray encode(const Table& table);
    static std::optional<Table> decode(const QByteArray& json);

private:
    // The whole table, or the store's refusal status.
    std::variant<Table, int> loadAll() const;
    void saveAll(const Table& table);

    SecretStore& m_store;
    QString m_service;
    Clock& m_clock;
};

}  // namespace varnu
