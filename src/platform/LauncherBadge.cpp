/*
 * Publishes a count as a D-Bus signal and as a short label, both derived from m_count. The signal
 * goes out for each new count while the bus is connected, labelChanged() only when the text
 * differs.
 */
#include "platform/LauncherBadge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

#include "platform/AppIdentity.h"

namespace varnu {

namespace {
// Limits the label only; the signal carries the full count. The text "99+" in label() must change
// with it.
constexpr int kMaxShown = 99;
}

LauncherBadge::LauncherBadge(QObject* parent, const QString& busName)
    : QObject(parent), m_busName(busName) {}

QString LauncherBadge::label(int count) {
    if (count < 1)
        return {};
    if (count > kMaxShown)
        return QStringLiteral("99+");
    return QString::number(count);
}

QString LauncherBadge::appUri() {
    return QStringLiteral("application://") + QString::fromLatin1(kBundleId) +
           QStringLiteral(".desktop");
}

void LauncherBadge::set(int count) {
    count = std::max(count, 0);
    if (count == m_count)
        return;
    // Taken before m_count changes: going from 150 to 200 sends the signal, but the label stays
    // 99+ and is not announced.
    const QString before = label();
    m_count = count;
    QDBusConnection bus =
        m_busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(m_busName);
    if (bus.isConnected()) {
        QDBusMessage signal = QDBusMessage::createSignal(
            QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("Update"));
        QVariantMap properties;
        // The launcher interface takes a 64-bit count; a plain int would travel as another D-Bus
        // type.
        properties.insert(QStringLiteral("count"), qint64(count));
        properties.insert(QStringLiteral("count-visible"), count > 0);
        signal << appUri() << properties;
        bus.send(signal);
    }
    if (label() != before)
        Q_EMIT labelChanged(label());
}

}  // namespace varnu
