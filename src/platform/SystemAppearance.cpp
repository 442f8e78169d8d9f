/*
 * Tells whether the desktop prefers dark, from a value set by hand or from the portal over D-Bus.
 * The portal version subscribes to changes, then asks for the present value, and asks again under
 * an older method name if the first is unknown. Answers and signals alike go through
 * isDarkScheme() and apply(), and m_heardChange lets a signal win over a read still under way.
 */
#include "platform/SystemAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace varnu {

namespace {
constexpr int kCallTimeoutMs = 2000;

QDBusConnection busFor(const QString& name) {
    // A non-empty name looks up a connection already opened under that name; without one, the
    // result is not connected.
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

// Asks the portal's settings for the colour scheme through `method` (ReadOne, or the older
// Read); the watcher, owned by `owner`, says when it answered.
QDBusPendingCallWatcher* readColorScheme(const QString& service, const QString& busName,
                                         const QString& method, QObject* owner) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, QString::fromLatin1(PortalAppearance::kPath),
                                       QString::fromLatin1(PortalAppearance::kInterface), method);
    call << QString::fromLatin1(PortalAppearance::kNamespace)
         << QString::fromLatin1(PortalAppearance::kKey);
    return new QDBusPendingCallWatcher(busFor(busName).asyncCall(call, kCallTimeoutMs), owner);
}
}  // namespace

void ManualAppearance::setDark(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed(dark);
}

PortalAppearance::PortalAppearance(QObject* parent, const QString& service, const QString& busName)
    : SystemAppearance(parent), m_service(service), m_busName(busName) {
    QDBusConnection bus = busFor(m_busName);
    if (!bus.isConnected())
        return;
    // Subscribed before the read goes out, so a change made while the read is pending is not
    // missed. SLOT matches by text at run time, so a change to the slot's signature has to be
    // repeated here.
    bus.connect(m_service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readInitial();
}

// Peels one QDBusVariant per turn: a doubly wrapped value takes two turns, and a plain one comes
// back unchanged.
QVariant PortalAppearance::unwrap(QVariant value) {
    // Bounded: a hostile or broken answer cannot make us loop.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

bool PortalAppearance::isDarkScheme(const QVariant& raw) {
    const QVariant value = unwrap(raw);
    // The portal sends a uint32; anything else (a string, a nested oddity) is not "dark".
    switch (value.metaType().id()) {
        case QMetaType::UInt:
        case QMetaType::Int:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::ULongLong:
        case QMetaType::LongLong:
            return value.toLongLong() == 1;
        default:
            return false;
    }
}

void PortalAppearance::apply(bool dark) {
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed(dark);
}

void PortalAppearance::readInitial() {
    QDBusPendingCallWatcher* watcher =
        readColorScheme(m_service, m_busName, QStringLiteral("ReadOne"), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // Deferred, because the watcher is still emitting the signal that runs this lambda.
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            // Older portals only have Read.
            if (reply.error().type() == QDBusError::UnknownMethod)
                readLegacy();
            // Other errors, a timeout for instance, leave the current value in place.
            return;
        }
        // A change signal that arrived first is newer than this answer.
        if (!m_heardChange)
            apply(isDarkScheme(QVariant::fromValue(reply.value())));
    });
}

void PortalAppearance::readLegacy() {
    QDBusPendingCallWatcher* watcher =
        readColorScheme(m_service, m_busName, QStringLiteral("Read"), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        // The flag is tested again because a signal may have arrived during this second round
        // trip.
        if (!reply.isError() && !m_heardChange)
            apply(isDarkScheme(QVariant::fromValue(reply.value())));
    });
}

void PortalAppearance::onSettingChanged(const QString& ns, const QString& key,
                                        const QDBusVariant& value) {
    if (ns != QLatin1String(kNamespace) || key != QLatin1String(kKey))
        return;
    // Set even when the value turns out to be the same: a read still pending would be older all
    // the same.
    m_heardChange = true;
    apply(isDarkScheme(value.variant()));
}

}  // namespace varnu
