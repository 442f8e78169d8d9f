/*
 * Keeps a local set of workspace ids in step with the server from two sides: a polling loop that
 * replaces the whole set, and single switches that change it before the server answers. Both are
 * coroutines that may resume after the object has gone or after a reset, so each checks a QPointer
 * and then a generation ticket before touching members. One generation covers the polling run and
 * another the person's data, so ending the polling does not discard answers. Ids with a request
 * under way sit in a separate set, which shields them from a load's answer.
 */
#include "features/native/WorkspaceNotificationSubscriptions.h"

#include <QPointer>
#include <utility>

#include "platform/Clock.h"
#include "wire/APIClient.h"
#include "wire/APIError.h"
#include "wire/WireNotifications.h"

namespace varnu {

WorkspaceNotificationSubscriptions::WorkspaceNotificationSubscriptions(Clock& clock,
                                                                       QObject* parent)
    : QObject(parent), m_clock(clock) {}

WorkspaceNotificationSubscriptions::~WorkspaceNotificationSubscriptions() = default;

bool WorkspaceNotificationSubscriptions::isSubscribed(const QString& workspaceId) const {
    return m_subscribed.contains(workspaceId);
}

bool WorkspaceNotificationSubscriptions::isChanging(const QString& workspaceId) const {
    return m_changing.contains(workspaceId);
}

// A second call while polling returns early, so two loops never run side by side. The ticket
// handed to the loop is what ties it to this run.
void WorkspaceNotificationSubscriptions::start() {
    if (m_polling)
        return;
    m_polling = true;
    detach(poll(m_pollRun.begin()), "notification subscriptions");
}

// Only the run's generation is cancelled, not m_epoch, which is why a load under way may still
// store its answer. A loop asleep in its pause notices the stale ticket when it wakes, and ends
// then.
void WorkspaceNotificationSubscriptions::stop() {
    m_polling = false;
    m_pollRun.cancel();
}

void WorkspaceNotificationSubscriptions::reset() {
    // Polling and the client stay as they are. A loop whose load is dropped here still sleeps its
    // full 30 s before the next one, so the set stays empty until then unless load is called
    // directly.
    m_epoch.cancel();
    // Taken before the fields are cleared, so that resetting an object that holds nothing emits no
    // signal.
    const bool was = !m_subscribed.isEmpty() || m_hasLoaded || m_lastError || !m_changing.isEmpty();
    m_subscribed.clear();
    m_hasLoaded = false;
    m_lastError.reset();
    m_changing.clear();
    if (was)
        Q_EMIT changed();
}

QCoro::Task<> WorkspaceNotificationSubscriptions::poll(Generation::Ticket ticket) {
    QPointer<WorkspaceNotificationSubscriptions> self(this);
    Clock* clock = &m_clock;
    for (;;) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
        // Both awaits can outlast the object or the run, so the check follows each of them. The
        // order matters: self must be tested before m_pollRun is read through it.
        if (!self || !self->m_pollRun.isCurrent(ticket))
            co_return;
        QCoro::Task<> pause = clock->sleep(kInterval);
        co_await std::move(pause);
        if (!self || !self->m_pollRun.isCurrent(ticket))
            co_return;
    }
}

QCoro::Task<> WorkspaceNotificationSubscriptions::load() {
    if (!m_api)
        co_return;
    QPointer<WorkspaceNotificationSubscriptions> self(this);
    // Taken before the request goes out; a reset during the await makes it stale, and the answer,
    // or the failure, is then dropped.
    const Generation::Ticket ticket = m_epoch.current();
    std::vector<NotificationSub> subs;
    std::exception_ptr failure;
    try {
        QCoro::Task<std::vector<NotificationSub>> call = myNotificationSubs(*m_api);
        subs = co_await std::move(call);
    } catch (...) {
        // The exception is only stored here, because handling it touches members, and the check
        // below must first show that the object is still there.
        failure = std::current_exception();
    }
    if (!self || !m_epoch.isCurrent(ticket))
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const APIError& e) {
            // A 401 or a cancelled call is passed over in silence. On every failure the set and
            // m_hasLoaded keep their last values, so a failed poll does not turn switches off.
            if (e.status != 401 && !e.isCancelled())
                setError(e.displayText());
        } catch (const std::exception& e) {
            setError(QString::fromUtf8(e.what()));
        } catch (...) {
            setError(QStringLiteral("unknown error"));
        }
        co_return;
    }
    QSet<QString> fresh;
    for (const NotificationSub& sub : subs)
        if (sub.channel == NotificationChannel::web && sub.workspaceId)
            fresh.insert(*sub.workspaceId);
    // A change still on its way keeps the state the person chose.
    for (const QString& id : std::as_const(m_changing)) {
        // If W is being turned on, set has already put it in m_subscribed, so it is added even
        // when the answer lacks it. If W is being turned off, it is removed even when the answer
        // lists it.
        if (m_subscribed.contains(id))
            fresh.insert(id);
        else
            fresh.remove(id);
    }
    // Compared before the fields are overwritten. A first load that finds nothing still signals,
    // since hasLoaded flips, and so does a load that merely clears an earlier error.
    const bool differs = fresh != m_subscribed || !m_hasLoaded || m_lastError;
    m_subscribed = std::move(fresh);
    m_hasLoaded = true;
    m_lastError.reset();
    if (differs)
        Q_EMIT changed();
}

void WorkspaceNotificationSubscriptions::set(const QString& workspaceId, bool on) {
    if (!m_api) {
        setError(QStringLiteral(
            "Varnu isn't signed in on this computer yet, so it can't change notification "
            "settings."));
        return;
    }
    // One change per workspace at a time: a second request is ignored until the first has ended,
    // so the state to go back to stays unambiguous.
    if (m_changing.contains(workspaceId))
        return;
    const bool was = m_subscribed.contains(workspaceId);
    if (on == was)
        return;
    // The set, the changing mark and the error are all updated before the one signal, so listeners
    // see the moved switch and its busy state together.
    apply(workspaceId, on);
    m_changing.insert(workspaceId);
    m_lastError.reset();
    Q_EMIT changed();
    detach(change(workspaceId, on, was, m_epoch.current()), "notification switch");
}

// The id is taken by value because the coroutine outlives the call to set, whose reference may be
// gone by the time it resumes. The value in was is the state restored on failure.
QCoro::Task<> WorkspaceNotificationSubscriptions::change(QString workspaceId, bool on, bool was,
                                                         Generation::Ticket ticket) {
    QPointer<WorkspaceNotificationSubscriptions> self(this);
    std::exception_ptr failure;
    try {
        if (on) {
            QCoro::Task<NotificationSub> call =
                subscribeToWorkspaceNotifications(*m_api, workspaceId, NotificationSubRequest{});
            co_await std::move(call);
        } else {
            QCoro::Task<> call = unsubscribeFromWorkspaceNotifications(*m_api, workspaceId,
                                                                       NotificationSubRequest{});
            co_await std::move(call);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_epoch.isCurrent(ticket))
        co_return;
    // Dropped on success and failure alike; left in place, it would block further switching of
    // this workspace and keep overriding loads.
    self->m_changing.remove(workspaceId);
    if (failure) {
        self->apply(workspaceId, was);
        const bool unauthorised = APIError::isUnauthorised(failure);
        // An unauthorised answer moves the switch back without a message. The field is written
        // directly, not through setError, so the signal below is the only one.
        if (!unauthorised)
            self->m_lastError = message(failure, on);
    }
    Q_EMIT self->changed();
}

void WorkspaceNotificationSubscriptions::apply(const QString& workspaceId, bool on) {
    if (on)
        m_subscribed.insert(workspaceId);
    else
        m_subscribed.remove(workspaceId);
}

void WorkspaceNotificationSubscriptions::setError(std::optional<QString> error) {
    // An equal error is not signalled again, so polls that keep failing with the same text notify
    // listeners once.
    if (error == m_lastError)
        return;
    m_lastError = std::move(error);
    Q_EMIT changed();
}

// Rethrows the stored exception to sort it by type, so error must not be null. The server's code
// must match as well as the status: a 409 with another code gets the general sentence with the
// error's own text.
QString WorkspaceNotificationSubscriptions::message(std::exception_ptr error, bool wanted) {
    const QString verb =
        wanted ? QStringLiteral("turn notifications on") : QStringLiteral("mute notifications");
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        // The sentence names the state the switch went back to, the opposite of wanted: a failed
        // attempt to turn on ends in "still off."
        if (e.status == 0)
            return QStringLiteral(
                       "Couldn't reach Varnu, so the change never left this computer. "
                       "It is still ") +
                   (wanted ? QStringLiteral("off") : QStringLiteral("on")) + u'.';
        if (e.status == 409 && e.code == QLatin1String("push_token_revoked"))
            return QStringLiteral(
                "This device's notification registration was revoked. Turn notifications off "
                "and on again in Settings ▸ Appearance.");
        if (e.status == 404 && e.code == QLatin1String("workspace_not_found"))
            return QStringLiteral(
                "That workspace isn't there any more — it was deleted, or it belongs to an "
                "account you're no longer in.");
        return QStringLiteral("Couldn't ") + verb + QStringLiteral(" for that workspace: ") +
               e.displayText();
    } catch (const std::exception& e) {
        return QStringLiteral("Couldn't ") + verb + QStringLiteral(" for that workspace: ") +
               QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Couldn't ") + verb + QStringLiteral(" for that workspace.");
    }
}

}  // namespace varnu
