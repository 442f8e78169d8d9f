#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <exception>
#include <optional>

#include "features/session_controls/NotificationSubscriptions.h"
#include "platform/Cancellation.h"

namespace varnu {

class APIClient;
class Clock;

// The signed-in person's per-workspace notification switches, kept on the control plane
// (channel "web", the setting the browser uses too). Mirrors the set of workspaces whose
// notifications are on, polls it every 30 s while started, and switches one workspace at
// the person's request: the switch moves at once and moves back when the change fails.
class WorkspaceNotificationSubscriptions : public QObject, public NotificationSubscriptions {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kInterval{30};

    explicit WorkspaceNotificationSubscriptions(Clock& clock, QObject* parent = nullptr);
    ~WorkspaceNotificationSubscriptions() override;

    const QSet<QString>& subscribedIDs() const { return m_subscribed; }
    bool hasLoaded() const { return m_hasLoaded; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    const QSet<QString>& changing() const { return m_changing; }
    bool isPolling() const { return m_polling; }

    // The client of every call; none until the person is signed in.
    void setApi(APIClient* api) { m_api = api; }

    // Begins polling (a load at once, then one 30 s after each load ends) unless it polls.
    void start();
    // Ends the polling; a load under way still lands.
    void stop();
    // Forgets what was learnt for the previous person or organisation; loads and changes
    // under way drop their answers.
    void reset();
    // Fetches the subscriptions once; never throws.
    QCoro::Task<> load();

    // NotificationSubscriptions
    bool isSubscribed(const QString& workspaceId) const override;
    bool isChanging(const QString& workspaceId) const override;
    void set(const QString& workspaceId, bool on) override;

    // The sentence for a change that failed.
    static QString message(std::exception_ptr error, bool wanted);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> poll(Generation::Ticket ticket);
    QCoro::Task<> change(QString workspaceId, bool on, bool was, Generation::Ticket ticket);
    void apply(const QString& workspaceId, bool on);
    void setError(std::optional<QString> error);

    Clock& m_clock;
    APIClient* m_api = nullptr;
    QSet<QString> m_subscribed;
    bool m_hasLoaded = false;
    std::optional<QString> m_lastError;
    QSet<QString> m_changing;
    bool m_polling = false;
    Generation m_pollRun;
    // Moves on at every reset: answers for the person before are dropped.
    Generation m_epoch;
};

}  // namespace varnu
