/*
 * Carries the signed-in session to and from one keyring item. save turns a StoredSession into
 * compact JSON and writes it under kAccount; load reads that item back and passes its bytes to
 * fromKeyringJson, which yields a session only when the needed members have the right types. clear
 * removes the item, or blanks it when removal is refused. Failed writes are logged, and save also
 * reports them to its caller.
 */
#include "wire/TokenStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "platform/SecretStore.h"

namespace varnu {

namespace {

// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 kReferenceMs = 978307200000;

// Subtracting whole milliseconds before dividing keeps the fraction: 978307201500 becomes 1.5.
double secondsSinceReference(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch() - kReferenceMs) / 1000.0;
}

std::optional<QDateTime> dateFromReference(const QJsonValue& v) {
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    // Rounding, not truncating, brings back the saved millisecond when the product falls just
    // short, as 1000.9999 for 1001.
    const double ms = std::round(v.toDouble() * 1000.0);
    // The bound also keeps the cast to qint64 and the addition below from overflowing.
    if (std::fabs(ms) > 8.64e15)  // beyond any date QDateTime holds
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(kReferenceMs + qint64(ms), Qt::UTC);
}

const QString kAccount = QString::fromLatin1(VarnuKeychain::kSessionAccount);

}  // namespace

QByteArray StoredSession::toKeyringJson() const {
    QJsonObject o;
    o.insert(QLatin1StringView("accessToken"), accessToken);
    o.insert(QLatin1StringView("accessExpiresAt"), secondsSinceReference(accessExpiresAt));
    o.insert(QLatin1StringView("refreshToken"), refreshToken);
    o.insert(QLatin1StringView("refreshExpiresAt"), secondsSinceReference(refreshExpiresAt));
    o.insert(QLatin1StringView("userId"), userId);
    o.insert(QLatin1StringView("email"), email);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<StoredSession> StoredSession::fromKeyringJson(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing key gives an undefined value, which is not a string, so absent and mistyped
    // members are refused alike. An empty string passes.
    for (const char* key : {"accessToken", "refreshToken", "userId", "email"})
        if (!o.value(QLatin1StringView(key)).isString())
            return std::nullopt;
    const auto access = dateFromReference(o.value(QLatin1StringView("accessExpiresAt")));
    const auto refresh = dateFromReference(o.value(QLatin1StringView("refreshExpiresAt")));
    if (!access || !refresh)
        return std::nullopt;
    // The values follow the declaration order of StoredSession; swapping two strings would still
    // compile. Expiry dates are not compared with the clock, so an expired session is returned
    // too.
    return StoredSession{o.value(QLatin1StringView("accessToken")).toString(),
                         *access,
                         o.value(QLatin1StringView("refreshToken")).toString(),
                         *refresh,
                         o.value(QLatin1StringView("userId")).toString(),
                         o.value(QLatin1StringView("email")).toString()};
}

bool TokenStore::save(const StoredSession& session) const {
    const SecretWrite written =
        m_keychain.store().save(VarnuKeychain::service(), kAccount, session.toKeyringJson());
    // A session that could not be kept lives only in memory until the app quits; say so.
    if (!written.ok)
        VarnuKeychain::nota(QStringLiteral("login: NON sono riuscito a salvare la sessione (") +
                            VarnuKeychain::descrizione(written.status, written.message) +
                            QStringLiteral(") \u2014 resta solo in memoria"));
    return written.ok;
}

void TokenStore::clear() const {
    SecretStore& store = m_keychain.store();
    const SecretWrite removed = store.remove(VarnuKeychain::service(), kAccount);
    if (removed.ok)
        return;
    VarnuKeychain::nota(
        QStringLiteral("logout: il portachiavi non lascia cancellare la sessione (") +
        VarnuKeychain::descrizione(removed.status, removed.message) +
        QStringLiteral(") \u2014 la sovrascrivo"));
    // Runs only after a refused removal. Empty bytes are not a JSON object, so a later load finds
    // no session in the blanked item.
    const SecretWrite emptied = store.update(VarnuKeychain::service(), kAccount, QByteArray());
    if (!emptied.ok)
        VarnuKeychain::nota(QStringLiteral("logout: NON sono riuscito nemmeno a sovrascriverla (") +
                            VarnuKeychain::descrizione(emptied.status, emptied.message) +
                            QStringLiteral("). La sessione resta nel portachiavi."));
}

std::optional<StoredSession> TokenStore::load() const {
    const VarnuKeychain::Lettura read = m_keychain.leggi(kAccount);
    // A missing item and a failed read look the same to the caller.
    if (read.kind != VarnuKeychain::Lettura::Kind::dati)
        return std::nullopt;
    return StoredSession::fromKeyringJson(read.dati);
}

}  // namespace varnu
