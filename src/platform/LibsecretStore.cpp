// Kept apart from SecretStore.cpp so only this file sees GLib's headers.
//
// libsecret is loaded when the keyring is first used, not at start: with it come GIO,
// GObject and libgcrypt, whose loading and relocation the first window would otherwise
// wait for, and the first window never reads the keyring.
#include <dlfcn.h>
#include <libsecret/secret.h>

#include <type_traits>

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

// The library's functions this store calls, looked up once on first use.
struct Libsecret {
    decltype(&secret_password_lookupv_binary_sync) lookup = nullptr;
    decltype(&secret_password_storev_binary_sync) store = nullptr;
    decltype(&secret_password_clearv_sync) clear = nullptr;
    decltype(&secret_value_new) valueNew = nullptr;
    decltype(&secret_value_get) valueGet = nullptr;
    decltype(&secret_value_unref) valueUnref = nullptr;
    QString failure;  // why it could not be loaded; empty when it was
};

const Libsecret& libsecret() {
    static const Libsecret lib = [] {
        Libsecret l;
        // Never unloaded: GLib's types registered by it must stay.
        void* handle = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            l.failure = QStringLiteral("The keyring library could not be loaded: ") +
                        QString::fromLocal8Bit(why ? why : "unknown error");
            return l;
        }
        const auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
            if (!fn && l.failure.isEmpty())
                l.failure = QStringLiteral("The keyring library lacks ") + QLatin1String(name);
        };
        find(l.lookup, "secret_password_lookupv_binary_sync");
        find(l.store, "secret_password_storev_binary_sync");
        find(l.clear, "secret_password_clearv_sync");
        find(l.valueNew, "secret_value_new");
        find(l.valueGet, "secret_value_get");
        find(l.valueUnref, "secret_value_unref");
        return l;
    }();
    return lib;
}

// The library, or null with `failure` set when it is missing.
const Libsecret* loaded(QString& failure) {
    const Libsecret& lib = libsecret();
    if (!lib.failure.isEmpty()) {
        failure = lib.failure;
        return nullptr;
    }
    return &lib;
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
SecretValue* lookup(const Libsecret& lib, const QString& service, const QString& account,
                    ErrorHolder& err) {
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GHashTable* attrs = attributes(s, a);
    SecretValue* value = lib.lookup(schema(), attrs, nullptr, &err.error);
    g_hash_table_unref(attrs);
    return value;
}

SecretWrite store(const Libsecret& lib, const QString& service, const QString& account,
                  const QByteArray& data) {
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GHashTable* attrs = attributes(s, a);
    SecretValue* value = lib.valueNew(data.constData(), data.size(), "application/octet-stream");
    ErrorHolder err;
    const QByteArray label =
        (service + QStringLiteral(" (") + account + QStringLiteral(")")).toUtf8();
    gboolean ok = lib.store(schema(), attrs, SECRET_COLLECTION_DEFAULT, label.constData(), value,
                            nullptr, &err.error);
    lib.valueUnref(value);
    g_hash_table_unref(attrs);
    if (!ok)
        return {false, SecretStore::kUnavailable, err.message()};
    return {};
}

}  // namespace

SecretRead LibsecretStore::read(const QString& service, const QString& account) {
    QString failure;
    const Libsecret* lib = loaded(failure);
    if (!lib)
        return SecretRead::refusal(kUnavailable, failure);
    ErrorHolder err;
    SecretValue* value = lookup(*lib, service, account, err);
    if (err.error)
        return SecretRead::refusal(kUnavailable, err.message());
    if (!value)
        return SecretRead::missing();
    gsize length = 0;
    const gchar* bytes = lib->valueGet(value, &length);
    QByteArray data(bytes, qsizetype(length));
    lib->valueUnref(value);
    return SecretRead::found(std::move(data));
}

SecretWrite LibsecretStore::add(const QString& service, const QString& account,
                                const QByteArray& data) {
    SecretRead existing = read(service, account);
    if (existing.kind == SecretRead::Kind::refused)
        return {false, existing.status, existing.message};
    if (existing.kind == SecretRead::Kind::item)
        return {false, kDuplicate, QStringLiteral("The item already exists.")};
    // Reading answered, so the library is loaded.
    return store(libsecret(), service, account, data);
}

SecretWrite LibsecretStore::update(const QString& service, const QString& account,
                                   const QByteArray& data) {
    SecretRead existing = read(service, account);
    if (existing.kind == SecretRead::Kind::refused)
        return {false, existing.status, existing.message};
    if (existing.kind == SecretRead::Kind::absent)
        return {false, kNotFound, QStringLiteral("The item was not found.")};
    return store(libsecret(), service, account, data);
}

SecretWrite LibsecretStore::remove(const QString& service, const QString& account) {
    QString failure;
    const Libsecret* lib = loaded(failure);
    if (!lib)
        return {false, kUnavailable, failure};
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GHashTable* attrs = attributes(s, a);
    ErrorHolder err;
    lib->clear(schema(), attrs, nullptr, &err.error);
    g_hash_table_unref(attrs);
    if (err.error)
        return {false, kUnavailable, err.message()};
    return {};
}

}  // namespace varnu
