/*
 * Runs one organisation switch at a time and turns what goes wrong with it into a sentence for the
 * user. switchTo marks the switch as under way, awaits the injected function and then records
 * either the failure or a closed popover. switchAccount has the shape of such a function: it posts
 * the choice, then reloads the model. Views hear of new state through changed() and read it back
 * through the getters.
 */
#include "features/shell/OrganisationSwitcher.h"

#include <QPointer>

#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "platform/Deadline.h"
#include "state/AppModel.h"
#include "wire/APIError.h"
#include "wire/WireMe.h"

namespace varnu {

OrganisationSwitcher::OrganisationSwitcher(SwitchFn switchAccount, QObject* parent)
    : QObject(parent), m_switch(std::move(switchAccount)) {}

void OrganisationSwitcher::setShowing(bool showing) {
    if (m_showing == showing)
        return;
    m_showing = showing;
    Q_EMIT changed();
}

void OrganisationSwitcher::forgetFailure() {
    if (!m_switchFailure)
        return;
    m_switchFailure.reset();
    Q_EMIT changed();
}

// The arguments are taken by value, so the coroutine's frame owns them across the await.
// m_switchingTo stays set for the whole run, which is what turns away a second call.
QCoro::Task<> OrganisationSwitcher::switchTo(AccountSummary target,
                                             std::optional<QString> currentId) {
    if (m_switchingTo || (currentId && *currentId == target.id)) {
        setShowing(false);
        co_return;
    }
    m_switchingTo = target.id;
    m_switchFailure.reset();
    Q_EMIT changed();

    // The object may be destroyed while the switch runs, so no member may be touched after the
    // await until this pointer is checked.
    QPointer<OrganisationSwitcher> self(this);
    std::optional<QString> failure;
    try {
        if (m_switch) {
            QCoro::Task<std::optional<QString>> running = m_switch(target.id);
            failure = co_await running;
        }
    } catch (...) {
        failure = failureSentence(std::current_exception());
    }
    if (!self)
        co_return;
    m_switchingTo.reset();
    // A failure leaves m_showing alone, so an open popover stays open with the sentence.
    if (failure) {
        m_switchFailure = failure;
        Q_EMIT changed();
    } else {
        // Set directly rather than through setShowing, so that the end of the switch is announced
        // once, whether the popover was still open or not.
        m_showing = false;
        Q_EMIT changed();
    }
}

bool OrganisationSwitcher::offersSwitch(const std::vector<AccountSummary>& accounts) {
    return accounts.size() > 1;
}

bool OrganisationSwitcher::otherNeedsAttention(const QString& currentId,
                                               const std::vector<AccountSummary>& accounts) {
    for (const AccountSummary& a : accounts) {
        if (a.id != currentId && a.needsAttention)
            return true;
    }
    return false;
}

QString OrganisationSwitcher::note() {
    return QStringLiteral(
        "Switching closes every terminal and encrypted session open here — ids from the "
        "organisation you are leaving stop resolving the moment the pointer moves.");
}

}  // namespace varnu

namespace varnu {

// `error` must hold an exception. The code is read before the status, so not_a_member wins over
// any status text; a 503 gives the trouble sentence, and a 404 with another code falls through to
// the error's own text.
QString OrganisationSwitcher::failureSentence(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        if (e.isCancelled())
            return QStringLiteral("Cancelled.");
        if (e.code == QLatin1String("not_a_member"))
            return QStringLiteral(
                "You're not a member of that organisation any more. Reload to "
                "see the current list.");
        if (e.status == 401)
            return QStringLiteral("Your session ended. Sign in again to continue.");
        if (e.status == 0)
            return QStringLiteral("Can't reach Varnu. Check your connection, then try again.");
        if (e.status >= 500)
            return QStringLiteral("Varnu is having trouble right now. Try again in a moment.");
        return e.displayText();
    } catch (const DeadlineExceeded&) {
        return QStringLiteral(
            "Varnu didn't answer in time. Check your connection, then try again.");
    } catch (const Cancelled&) {
        return QStringLiteral("Cancelled.");
    } catch (...) {
        return QStringLiteral("Something went wrong. Try again.");
    }
}

}  // namespace varnu

namespace varnu {

QCoro::Task<std::optional<QString>> OrganisationSwitcher::switchAccount(AppModel* model,
                                                                        APIClient* api,
                                                                        Clock* clock,
                                                                        QString accountId) {
    // Only the model is watched; api and clock must outlive the task, as the clock is used again
    // after the first await.
    QPointer<AppModel> alive(model);
    try {
        // Qualified, since the plain name would find this static member instead of the free
        // function.
        QCoro::Task<> post = varnu::switchAccount(*api, accountId);
        QCoro::Task<> raced = withDeadline(*clock, std::chrono::seconds(20), std::move(post));
        co_await raced;
    } catch (...) {
        co_return failureSentence(std::current_exception());
    }
    // The post has succeeded by now, so a model that is gone still counts as success.
    if (!alive)
        co_return std::nullopt;
    try {
        QCoro::Task<> reload = model->reload();
        QCoro::Task<> raced = withDeadline(*clock, std::chrono::seconds(30), std::move(reload));
        co_await raced;
    } catch (...) {
        // The switch went through; whatever the reload brought is what the views show.
    }
    co_return std::nullopt;
}

}  // namespace varnu
