// Kept apart from SecretStore.cpp so only this file sees GLib's headers.
#include <libsecret/secret.h>

#include "platform/Diagnostics.h"
#include "platform/SecretStore.h"

namespace varnu {

namespace {

// Items are generic passwords keyed by service and account, like the attributes other
// desktop apps use, so the keyring's own UI shows them sensibly.
const SecretSchema* schema() {
    static const SecretSchema s = {"app.varnu.desktop.Secret",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SecretSchemaAttributeType(0)},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

struct ErrorHolder {
    GError* error = nullptr;
    ~ErrorHolder() {
        if (error)
            g_error_free(error);
    }
    QString message() const {
        return error ? QString::fromUtf8(error->message) : QStringLiteral("Unknown error.");
    }
};

GHashTable* attributes(const QByteArray& service, const QByteArray& account) {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("service"),
                        const_cast<char*>(service.constData()));
    g_hash_table_insert(table, const_cast<char*>("account"),
                        const_cast<char*>(account.constData()));
    return table;
}

// Looks an item up; answers the value (which the caller unrefs) or null.
SecretValue* lookup(const QString& service, const QString& account, ErrorHolder& err) {
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GHashTable* attrs = attributes(s, a);
    SecretValue* value = secret_password_lookupv_binary_sync(schema(), attrs, nullptr, &err.error);
    g_hash_table_unref(attrs);
    return value;
}

SecretWrite store(const QString& service, const QString& account, const QByteArray& data) {
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GHashTable* attrs = attributes(s, a);
    SecretValue* value =
        secret_value_new(data.constData(), data.size(), "application/octet-stream");
    ErrorHolder err;
    const QByteArray label =
        (service + QStringLiteral(" (") + account + QStringLiteral(")")).toUtf8();
    gboolean ok = secret_password_storev_binary_sync(schema(), attrs, SECRET_COLLECTION_DEFAULT,
                                                     label.constData(), value, nullptr, &err.error);
    secret_value_unref(value);
    g_hash_table_unref(attrs);
    if (!ok)
        return {false, SecretStore::kUnavailable, err.message()};
    return {};
}

}  // namespace

SecretRead LibsecretStore::read(const QString& service, const QString& account) {
    ErrorHolder err;
    SecretValue* value = lookup(service, account, err);
    if (err.error)
        return SecretRead::refusal(kUnavailable, err.message());
    if (!value)
        return SecretRead::missing();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray data(bytes, qsizetype(length));
    secret_value_unref(value);
    return SecretRead::found(std::move(data));
}

SecretWrite LibsecretStore::add(const QString& service, const QString& account,
                                const QByteArray& data) {
    SecretRead existing = read(service, account);
    if (existing.kind == SecretRead::Kind::refused)
        return {false, existing.status, existing.message};
    if (existing.kind == SecretRead::Kind::item)
        return {false, kDuplicate, QStringLiteral("The item already exists.")};
    return store(service, account, data);
}

SecretWrite LibsecretStore::update(const QString& service, const QString& account,
                                   const QByteArray& data) {
    SecretRead existing = read(service, account);
    if (existing.kind == SecretRead::Kind::refused)
        return {false, existing.status, existing.message};
    if (existing.kind == SecretRead::Kind::absent)
        return {false, kNotFound, QStringLiteral("The item was not found.")};
    return store(service, account, data);
}

SecretWrite LibsecretStore::remove(const QString& service, const QString& account) {
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GHashTable* attrs = attributes(s, a);
    ErrorHolder err;
    secret_password_clearv_sync(schema(), attrs, nullptr, &err.error);
    g_hash_table_unref(attrs);
    if (err.error)
        return {false, kUnavailable, err.message()};
    return {};
}

}  // namespace varnu
