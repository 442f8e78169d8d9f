/*
 * Shows desktop notifications over D-Bus and tracks them by the caller's own keys, while the
 * server knows them by numeric ids. A key has at most one Notify call in flight. Content posted
 * meanwhile waits in m_queued, and a withdrawal meanwhile is marked in m_withdrawn, because the id
 * needed to replace or close the notification arrives only with the reply. The reply handler in
 * send then settles what is pending. Signals from the server are mapped back to keys through
 * m_ids.
 */
#include "platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

#include "platform/AppIdentity.h"
#include "platform/Diagnostics.h"

namespace varnu {

namespace {
QDBusConnection busFor(const QString& name) {
    // An empty name means the session bus; any other must name a connection already registered
    // with Qt.
    return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}
// The server's own display time.
constexpr qint32 kServerDefaultTimeout = -1;
}  // namespace

DesktopNotifications::DesktopNotifications(QObject* parent, const QString& service,
                                           const QString& busName)
    : QObject(parent), m_service(service), m_busName(busName) {
    QDBusConnection bus = busFor(m_busName);
    if (!bus.isConnected())
        return;
    bus.connect(m_service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(m_service, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

bool DesktopNotifications::isConnected() const {
    return busFor(m_busName).isConnected();
}

QStringList DesktopNotifications::shown() const {
    QStringList keys = m_ids.keys();
    // A key being replaced is in both m_ids and m_inFlight, so it is checked before being added a
    // second time.
    for (const QString& key : m_inFlight)
        if (!m_withdrawn.contains(key) && !keys.contains(key))
            keys << key;
    return keys;
}

void DesktopNotifications::post(const QString& key, const QString& title, const QString& body,
                                const QString& category) {
    // The latest call wins: posting again cancels a withdrawal still waiting for its reply.
    m_withdrawn.remove(key);
    const Content content{title, body, category};
    if (m_inFlight.contains(key)) {
        // Replaces content queued earlier, so of three quick posts the first and the last are
        // sent.
        m_queued.insert(key, content);
        return;
    }
    send(key, content);
}

void DesktopNotifications::send(const QString& key, const Content& content) {
    QDBusConnection bus = busFor(m_busName);
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(m_service, QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), content.category);
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kBundleId));
    // The default action is what a click on the notification's body runs.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
    // The app's icon, by its name in the icon theme (the desktop entry installs it).
    call << QString::fromLatin1(kAppName) << m_ids.value(key, 0u) << QString::fromLatin1(kBundleId)
         << content.title << content.body << actions << hints << kServerDefaultTimeout;
    m_inFlight.insert(key);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    QPointer<DesktopNotifications> self(this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this, [self, key](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (!self)
                return;
            QDBusPendingReply<uint> reply = *w;
            self->m_inFlight.remove(key);
            // A refusal is logged and falls through to the queue, so newer content still gets its
            // own attempt.
            if (reply.isError()) {
                Diagnostics::line(
                    "[varnu] ", QStringLiteral("notification refused: ") + reply.error().message());
            } else if (self->m_withdrawn.remove(key)) {
                self->m_queued.remove(key);
                // Withdrawn before its id was known: it is closed now and the id is never stored.
                self->close(reply.value());
                return;
            } else {
                self->m_ids.insert(key, reply.value());
            }
            if (auto next = self->m_queued.find(key); next != self->m_queued.end()) {
                // Copied before the erase, which destroys the queued entry. The new call replaces
                // the notification whose id was just stored.
                const Content content = *next;
                self->m_queued.erase(next);
                self->send(key, content);
            }
        });
}

void DesktopNotifications::withdraw(const QStringList& keys) {
    for (const QString& key : keys) {
        m_queued.remove(key);
        // The id is not known yet, so the reply handler does the closing. A key being replaced
        // also has its older id closed below.
        if (m_inFlight.contains(key))
            m_withdrawn.insert(key);
        if (auto it = m_ids.find(key); it != m_ids.end()) {
            const uint id = *it;
            m_ids.erase(it);
            close(id);
        }
    }
}

void DesktopNotifications::close(uint id) {
    QDBusConnection bus = busFor(m_busName);
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(m_service, QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface),
                                                       QStringLiteral("CloseNotification"));
    call << id;
    // The reply is not watched, so a failed close goes unnoticed here.
    bus.asyncCall(call);
}

void DesktopNotifications::onActionInvoked(uint id, const QString& action) {
    if (action != QLatin1String("default"))
        return;
    // An id without a key, such as one already withdrawn, gives an empty string and is ignored.
    const QString key = m_ids.key(id);
    if (!key.isEmpty())
        Q_EMIT activated(key);
}

// Forgetting the id makes the next post of this key open a new notification. After withdraw the
// entry is already gone and nothing happens.
void DesktopNotifications::onClosed(uint id, uint) {
    const QString key = m_ids.key(id);
    if (!key.isEmpty())
        m_ids.remove(key);
}

}  // namespace varnu
