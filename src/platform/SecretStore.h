#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <utility>

namespace varnu {

// The answer of a secret-store read: the item's bytes, no such item, or a refusal
// (locked keyring, no Secret Service, denied) with the store's status and message.
struct SecretRead {
    enum class Kind { item, absent, refused };
    Kind kind = Kind::absent;
    QByteArray data;
    int status = 0;
    QString message;

    static SecretRead found(QByteArray bytes) { return {Kind::item, std::move(bytes), 0, {}}; }
    static SecretRead missing() { return {Kind::absent, {}, 0, {}}; }
    static SecretRead refusal(int status, QString message) {
        return {Kind::refused, {}, status, std::move(message)};
    }
    bool operator==(const SecretRead&) const = default;
};

// The outcome of a write or delete: ok, or a refusal with status and message.
struct SecretWrite {
    bool ok = true;
    int status = 0;
    QString message;
    bool operator==(const SecretWrite&) const = default;
};

// Generic secret items addressed by service + account. There is no plaintext fallback:
// when the store refuses, callers get the refusal and keep the secret in memory only.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual SecretRead read(const QString& service, const QString& account) = 0;
    // Adds the item; fails with a "duplicate" status when it exists.
    virtual SecretWrite add(const QString& service, const QString& account,
                            const QByteArray& data) = 0;
    // Replaces an existing item; fails with a "not found" status when it is absent.
    virtual SecretWrite update(const QString& service, const QString& account,
                               const QByteArray& data) = 0;
    // Deleting an absent item succeeds.
    virtual SecretWrite remove(const QString& service, const QString& account) = 0;

    // Status codes shared by all stores.
    static constexpr int kDuplicate = -25299;
    static constexpr int kNotFound = -25300;
    static constexpr int kUnavailable = -25291;

    // Writes `data`: update if present, add otherwise.
    SecretWrite save(const QString& service, const QString& account, const QByteArray& data);
};

// In-memory store for tests and previews; can be told to refuse.
class MemorySecretStore final : public SecretStore {
public:
    SecretRead read(const QString& service, const QString& account) override;
    SecretWrite add(const QString& service, const QString& account,
                    const QByteArray& data) override;
    SecretWrite update(const QString& service, const QString& account,
                       const QByteArray& data) override;
    SecretWrite remove(const QString& service, const QString& account) override;

    // When set, every call answers this refusal.
    std::optional<std::pair<int, QString>> refuseAll;
    std::map<std::pair<QString, QString>, QByteArray> items;
};

// The desktop's Secret Service (gnome-keyring, KWallet) over libsecret's synchronous API.
class LibsecretStore final : public SecretStore {
public:
    SecretRead read(const QString& service, const QString& account) override;
    SecretWrite add(const QString& service, const QString& account,
                    const QByteArray& data) override;
    SecretWrite update(const QString& service, const QString& account,
                       const QByteArray& data) override;
    SecretWrite remove(const QString& service, const QString& account) override;
};

}  // namespace varnu
