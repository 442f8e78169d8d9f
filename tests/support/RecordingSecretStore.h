/*
 * Wraps an in-memory store so that a call is first logged as its verb plus the account, then
 * either refused by account name or passed on to the wrapped store. The log keeps refused attempts
 * too, while the wrapped contents stay as they were, so a test can tell a refused call from one
 * not made.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "platform/SecretStore.h"

namespace varnu::test {

// A memory store that records every call ("read e2e-host-trust", "update ...") and can
// refuse reads or writes of single accounts, to show that a refused read never leads to
// a write.
class RecordingSecretStore final : public SecretStore {
public:
    SecretRead read(const QString& service, const QString& account) override {
        calls << "read " + account;
        if (refuseReadOf.contains(account))
            return SecretRead::refusal(kUnavailable, QStringLiteral("the keyring is locked"));
        return memory.read(service, account);
    }
    SecretWrite add(const QString& service, const QString& account,
                    const QByteArray& data) override {
        calls << "add " + account;
        if (refuseWriteOf.contains(account))
            return {false, kUnavailable, QStringLiteral("the keyring is locked")};
        return memory.add(service, account, data);
    }
    SecretWrite update(const QString& service, const QString& account,
                       const QByteArray& data) override {
        calls << "update " + account;
        if (refuseWriteOf.contains(account))
            return {false, kUnavailable, QStringLiteral("the keyring is locked")};
        return memory.update(service, account, data);
    }
    // There is no refusal check here: an account listed in refuseWriteOf can still be removed.
    SecretWrite remove(const QString& service, const QString& account) override {
        calls << "remove " + account;
        return memory.remove(service, account);
    }

    // Drops the read entries and keeps the rest in call order, refused ones included: "read a",
    // "add a" gives "add a".
    QStringList writes() const {
        QStringList out;
        for (const QString& c : calls)
            if (!c.startsWith(QLatin1String("read ")))
                out << c;
        return out;
    }

    MemorySecretStore memory;
    QStringList calls;
    QStringList refuseReadOf;
    QStringList refuseWriteOf;
};

}  // namespace varnu::test
