/*
 * Implements the update-or-add write that stores inherit, and a store that keeps its items in a
 * map. save() relies on the status codes: kNotFound from update() is the one refusal that leads to
 * add(), so an implementation has to report an absent item with that code. The memory store looks
 * at refuseAll before it touches the map, so its items stay as they were while it refuses.
 */
#include "platform/SecretStore.h"

namespace varnu {

SecretWrite SecretStore::save(const QString& service, const QString& account,
                              const QByteArray& data) {
    SecretWrite result = update(service, account, data);
    if (!result.ok && result.status == kNotFound)
        result = add(service, account, data);
    return result;
}

SecretRead MemorySecretStore::read(const QString& service, const QString& account) {
    if (refuseAll)
        return SecretRead::refusal(refuseAll->first, refuseAll->second);
    auto it = items.find({service, account});
    if (it == items.end())
        return SecretRead::missing();
    return SecretRead::found(it->second);
}

SecretWrite MemorySecretStore::add(const QString& service, const QString& account,
                                   const QByteArray& data) {
    if (refuseAll)
        return {false, refuseAll->first, refuseAll->second};
    // try_emplace leaves the bytes of an existing item alone, so a duplicate add cannot overwrite
    // a secret.
    auto [it, inserted] = items.try_emplace({service, account}, data);
    if (!inserted)
        return {false, kDuplicate, QStringLiteral("The item already exists.")};
    return {};
}

SecretWrite MemorySecretStore::update(const QString& service, const QString& account,
                                      const QByteArray& data) {
    if (refuseAll)
        return {false, refuseAll->first, refuseAll->second};
    auto it = items.find({service, account});
    if (it == items.end())
        return {false, kNotFound, QStringLiteral("The item was not found.")};
    it->second = data;
    return {};
}

SecretWrite MemorySecretStore::remove(const QString& service, const QString& account) {
    if (refuseAll)
        return {false, refuseAll->first, refuseAll->second};
    items.erase({service, account});
    return {};
}

}  // namespace varnu
