/*
 * Builds a fixed public status page for the development server, with every date counted from the
 * `now` passed in. `seededPublicStatus` fills three components, whose daily records come from
 * `history`, and adds two incidents. The overall state and the uptime percentages are written by
 * hand rather than computed from those records, so a change to one must be matched in the other.
 */
#include "devserver/StatusSeed.h"

namespace varnu::dev {

namespace {
constexpr int kDays = 90;
constexpr qint64 kChecksPerDay = 288;  // every five minutes

// A component's history: every day measured, the listed days (counted back from today)
// with failures.
std::vector<StatusDay> history(const QDateTime& now,
                               std::initializer_list<std::pair<int, qint64>> bad,
                               int unmeasuredOldest = 0) {
    std::vector<StatusDay> days;
    // Counts down from 89 to 0, so the list runs from the oldest day to today.
    for (int back = kDays - 1; back >= 0; --back) {
        StatusDay d;
        d.day = now.date().addDays(-back).toString(Qt::ISODate);
        // With `unmeasuredOldest` at 30 the limit is 60, so days 89 to 60 back keep the default
        // counts and are skipped before any failures are applied.
        if (back >= kDays - unmeasuredOldest) {
            days.push_back(d);
            continue;
        }
        d.checks = kChecksPerDay;
        for (const auto& [when, failures] : bad)
            if (when == back)
                d.failures = failures;
        // A single failed check marks the day as not ok. The API's pair {41, 12} gives 12 failures
        // out of 288 checks, 41 days ago.
        d.ok = d.failures == 0;
        days.push_back(d);
    }
    return days;
}
}  // namespace

PublicStatusResponse seededPublicStatus(const QDateTime& now) {
    PublicStatusResponse status;
    status.generatedAt = now;
    status.overall = QStringLiteral("degraded");

    StatusComponent api{QStringLiteral("api"), QStringLiteral("API"), QStringLiteral("ok"), 99.98,
                        history(now, {{41, 12}})};
    StatusComponent relay{QStringLiteral("relay"), QStringLiteral("Relay"),
                          QStringLiteral("degraded"), 99.41,
                          history(now, {{0, 40}, {12, 200}, {13, 30}})};
    StatusComponent web{QStringLiteral("web"), QStringLiteral("Web app"), QStringLiteral("ok"),
                        100.0, history(now, {}, 30)};
    status.components = {api, relay, web};

    StatusIncident slow;
    slow.id = QStringLiteral("inc_relay_slow");
    slow.title = QStringLiteral("Slow terminal output through the relay");
    slow.body = QStringLiteral(
        "Some sessions see output **seconds late**. Workspaces keep "
        "running; follow along on [the status page](https://status.varnu.dev).");
    slow.severity = QStringLiteral("minor");
    slow.components = {QStringLiteral("relay")};
    // Began 45 minutes before `now` and gets no `resolvedAt`, unlike the outage below, which ends
    // 20 minutes after it starts.
    slow.startedAt = now.addSecs(-45 * 60);
    StatusIncident outage;
    outage.id = QStringLiteral("inc_api_outage");
    outage.title = QStringLiteral("Sign-in failures");
    outage.body = QStringLiteral("A bad deploy refused sign-ins for 20 minutes. Rolled back.");
    outage.severity = QStringLiteral("major");
    outage.components = {QStringLiteral("api"), QStringLiteral("web")};
    outage.startedAt = now.addDays(-3);
    outage.resolvedAt = now.addDays(-3).addSecs(20 * 60);
    status.incidents = {outage, slow};
    return status;
}

}  // namespace varnu::dev
