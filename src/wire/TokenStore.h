#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/VarnuKeychain.h"

namespace varnu {

// The signed-in session as the client holds it and keeps it in the keyring.
struct StoredSession {
    QString accessToken;
    QDateTime accessExpiresAt;
    QString refreshToken;
    QDateTime refreshExpiresAt;
    QString userId;
    QString email;

    bool operator==(const StoredSession&) const = default;

    // The keyring form: a JSON object of exactly these six keys; dates are numbers of
    // seconds since 2001-01-01T00:00:00Z. Any other shape does not decode.
    QByteArray toKeyringJson() const;
    static std::optional<StoredSession> fromKeyringJson(const QByteArray& bytes);
};

// The write side of the keyring item "session". Never throws; troubles are logged.
class TokenStore {
public:
    explicit TokenStore(SecretStore& store) : m_keychain(store) {}

    // False when the keyring refused it (logged): the session then lives only in memory.
    bool save(const StoredSession& session) const;
    void clear() const;
    // The stored session, or nullopt when there is none, it was refused, or it is not a
    // valid session (the item is then left as it is).
    std::optional<StoredSession> load() const;

private:
    VarnuKeychain m_keychain;
};

}  // namespace varnu
