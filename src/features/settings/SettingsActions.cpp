#include "features/settings/SettingsActions.h"

#include "features/settings/SettingsDeadline.h"

namespace varnu {

namespace {
const SettingsActionState kIdleSettingsAction;
}  // namespace

SettingsActions::SettingsActions(Clock& clock, Word describe, QObject* parent)
    : QObject(parent), m_clock(clock), m_describe(std::move(describe)) {}

const SettingsActionState& SettingsActions::stateOf(int key) const {
    const auto found = m_states.find(key);
    return found == m_states.end() ? kIdleSettingsAction : found->second;
}

void SettingsActions::set(int key, SettingsActionState state) {
    m_states[key] = std::move(state);
    Q_EMIT changed();
}

void SettingsActions::dismissKey(int key) {
    const SettingsActionState& now = stateOf(key);
    if (now.busy || now == kIdleSettingsAction)
        return;
    set(key, {});
}

void SettingsActions::reset() {
    m_era.cancel();
    if (m_states.empty())
        return;
    m_states.clear();
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> SettingsActions::runKey(QPointer<SettingsActions> self, int key,
                                                            QString subject,
                                                            std::chrono::milliseconds limit,
                                                            Call call, Word word, Call after) {
    if (!self || self->stateOf(key).busy)
        co_return std::nullopt;
    const Generation::Ticket era = self->m_era.current();
    self->set(key, {true, std::nullopt, false, subject});
    Clock& clock = self->m_clock;
    Word describe = word ? std::move(word) : self->m_describe;
    std::optional<QString> failure;
    try {
        QCoro::Task<> sending = call();
        QCoro::Task<> raced = SettingsDeadline::run(clock, limit, std::move(sending));
        co_await std::move(raced);
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return failure;
    // What follows a success (a reload of the list) never turns it into a failure.
    if (!failure && after) {
        try {
            QCoro::Task<> following = after();
            co_await std::move(following);
        } catch (...) {
            // The write went through; a reload that fails shows its own failure where it
            // is read, and must not leave this action busy.
        }
        if (!self)
            co_return failure;
    }
    // Forgotten meanwhile: the outcome was for another organisation's (or person's) eyes.
    // The follow-up still ran: the write itself went through.
    if (!self->m_era.isCurrent(era))
        co_return failure;
    self->set(key, {false, failure, !failure, subject});
    co_return failure;
}

}  // namespace varnu
