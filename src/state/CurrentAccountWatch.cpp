/*
 * Keeps the organisation id read at construction, reads it afresh on each `meChanged`, and runs
 * the callback when a known id gives way to another or to none.
 */
#include "state/CurrentAccountWatch.h"

#include "state/AppModel.h"

namespace varnu {

namespace {
std::optional<QString> currentAccountOf(const AppModel& app) {
    if (!app.me() || !app.me()->currentAccount)
        return std::nullopt;
    return app.me()->currentAccount->id;
}
}  // namespace

CurrentAccountWatch::CurrentAccountWatch(AppModel& app, std::function<void()> onChange,
                                         QObject* parent)
    : QObject(parent),
      m_app(app),
      m_onChange(std::move(onChange)),
      m_accountId(currentAccountOf(app)) {
    connect(&app, &AppModel::meChanged, this, &CurrentAccountWatch::follow);
}

void CurrentAccountWatch::follow() {
    std::optional<QString> now = currentAccountOf(m_app);
    // Stored before the callback runs, so `accountId()` already gives the new id there.
    const std::optional<QString> before = std::exchange(m_accountId, std::move(now));
    if (before && before != m_accountId && m_onChange)
        m_onChange();
}

}  // namespace varnu
