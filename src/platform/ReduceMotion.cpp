/*
 * Keeps the motion switch that current() hands out and fills it from a desktop setting over D-Bus.
 * A process-wide pointer decides between the installed switch and the built-in one, and the
 * portal's answer passes through setOn(), so listeners hear of it just as they would of a change
 * made by hand.
 */
#include "platform/ReduceMotion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "platform/SystemAppearance.h"

namespace varnu {

namespace {
ReduceMotion*& installed() {
    static ReduceMotion* motion = nullptr;
    return motion;
}
}  // namespace

ReduceMotion& ReduceMotion::current() {
    if (ReduceMotion* motion = installed())
        return *motion;
    static ReduceMotion fallback;
    return fallback;
}

void ReduceMotion::install(ReduceMotion* motion) {
    installed() = motion;
}

void ReduceMotion::setOn(bool on) {
    if (on == m_on)
        return;
    m_on = on;
    Q_EMIT changed(on);
}

void ReduceMotion::readFromDesktop(const QString& service, const QString& busName) {
    QDBusConnection bus =
        busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName);
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, QString::fromLatin1(PortalAppearance::kPath),
        QString::fromLatin1(PortalAppearance::kInterface), QStringLiteral("ReadOne"));
    call << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations");
    // Owned by this switch, so a call still pending when the switch is destroyed has nothing left
    // to write to.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError())
            return;
        const QVariant value = PortalAppearance::unwrap(QVariant::fromValue(reply.value()));
        // The setting says whether animations run, so it is negated: false turns the switch on. A
        // value of another type changes nothing.
        if (value.metaType() == QMetaType::fromType<bool>())
            setOn(!value.toBool());
    });
}

}  // namespace varnu
