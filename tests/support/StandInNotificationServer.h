#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/DesktopNotifications.h"

namespace varnu::test {

// A stand-in desktop notification server (org.freedesktop.Notifications) exported on its
// own connection to the session bus under a name of its own, so the app's calls really
// cross the bus. It records what it receives and can click a notification's default action.
class StandInNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;  // the id answered
    };

    // Connects and registers; `ok()` tells whether a session bus was there.
    StandInNotificationServer() {
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName());
        if (!m_bus.isConnected())
            return;
        m_service = QStringLiteral("app.varnu.test.notifications%1")
                        .arg(QCoreApplication::applicationPid());
        m_ok = m_bus.registerService(m_service) &&
               m_bus.registerObject(QString::fromLatin1(DesktopNotifications::kPath), this,
                                    QDBusConnection::ExportAllSlots);
    }
    ~StandInNotificationServer() override {
        if (m_bus.isConnected()) {
            m_bus.unregisterObject(QString::fromLatin1(DesktopNotifications::kPath));
            m_bus.unregisterService(m_service);
        }
        QDBusConnection::disconnectFromBus(connectionName());
    }

    bool ok() const { return m_ok; }
    const QString& service() const { return m_service; }

    QList<Received> received;
    QList<uint> closed;
    // What is on screen now: id -> the notification.
    QMap<uint, Received> showing;

    // The person clicks the notification's body.
    void click(uint id) {
        emitSignal(QStringLiteral("ActionInvoked"),
                   {QVariant::fromValue(id), QStringLiteral("default")});
    }

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        Q_UNUSED(icon);
        Q_UNUSED(timeout);
        const uint id = replacesId != 0 && showing.contains(replacesId) ? replacesId : ++m_next;
        Received r{appName, replacesId, summary, body, actions, hints, id};
        received << r;
        showing.insert(id, r);
        return id;
    }
    void CloseNotification(uint id) {
        closed << id;
        if (showing.remove(id))
            emitSignal(QStringLiteral("NotificationClosed"),
                       {QVariant::fromValue(id), QVariant::fromValue(uint(3))});
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

private:
    static QString connectionName() { return QStringLiteral("stand-in-notifications"); }
    void emitSignal(const QString& name, const QList<QVariant>& args) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QString::fromLatin1(DesktopNotifications::kPath),
                                       QString::fromLatin1(DesktopNotifications::kInterface), name);
        signal.setArguments(args);
        m_bus.send(signal);
    }

    QDBusConnection m_bus{QString()};
    QString m_service;
    bool m_ok = false;
    uint m_next = 0;
};

// The app's side in tests: notifications recorded instead of sent.
class RecordingNotifications final : public DesktopNotifications {
public:
    using DesktopNotifications::DesktopNotifications;
    struct Posted {
        QString key;
        QString title;
        QString body;
    };
    QList<Posted> posted;
    QStringList withdrawn;
    bool connected = true;

    bool isConnected() const override { return connected; }
    void post(const QString& key, const QString& title, const QString& body,
              const QString&) override {
        posted << Posted{key, title, body};
        m_shown.removeAll(key);
        m_shown << key;
    }
    void withdraw(const QStringList& keys) override {
        withdrawn << keys;
        for (const QString& key : keys)
            m_shown.removeAll(key);
    }
    QStringList shown() const override { return m_shown; }
    void clear() {
        posted.clear();
        withdrawn.clear();
    }
    // A click on the notification under `key`.
    void click(const QString& key) { Q_EMIT activated(key); }

private:
    QStringList m_shown;
};

}  // namespace varnu::test
