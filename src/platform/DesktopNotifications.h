#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace varnu {

// The desktop's notification server (org.freedesktop.Notifications on the session bus).
// Each notification has a key of ours; posting again under a key replaces the one shown
// (the server's replace-by-id), withdrawing closes it, and a click on it (its default
// action) reports the key. Every call is asynchronous: nothing here waits on the bus.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    // `service` and `busName` exist for tests, which run a stand-in server under another
    // name, or on a bus of their own.
    explicit DesktopNotifications(QObject* parent = nullptr, const QString& service = kService,
                                  const QString& busName = {});

    // Whether a session bus is there at all.
    virtual bool isConnected() const;

    // Shows (or replaces) the notification under `key`. `category` goes to the server as
    // the standard hint.
    virtual void post(const QString& key, const QString& title, const QString& body,
                      const QString& category);
    // Closes the notifications under these keys (those never posted are skipped).
    virtual void withdraw(const QStringList& keys);
    // The keys shown now, as far as this side knows (posted and neither withdrawn nor closed).
    virtual QStringList shown() const;

Q_SIGNALS:
    // The person clicked the notification under `key`.
    void activated(const QString& key);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    struct Content {
        QString title;
        QString body;
        QString category;
    };
    void send(const QString& key, const Content& content);
    void close(uint id);

    QString m_service;
    QString m_busName;
    // The server's id of each key's notification, once it answered.
    QHash<QString, uint> m_ids;
    // Keys whose Notify is on its way: a second post waits for the id (so it replaces), and
    // a withdraw closes what the answer brings.
    QSet<QString> m_inFlight;
    QHash<QString, Content> m_queued;
    QSet<QString> m_withdrawn;
};

}  // namespace varnu
