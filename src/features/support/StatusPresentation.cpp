/*
 * Turns the answer of the public status call into finished text and palette roles, keeping no
 * state of its own. One group reads the overall word, the component words and the incident
 * severity; another reads the measured days for the bar, its tooltips, its summary and the uptime
 * line; a third names, dates and sorts incidents. Days without checks are kept apart from good and
 * bad ones throughout, so missing data is not shown as success or failure.
 */
#include "features/support/StatusPresentation.h"

#include <algorithm>
#include <limits>

#include "design/BillingFormat.h"

namespace varnu {

QUrl StatusPresentation::webPage() {
    return QUrl(QStringLiteral("https://status.varnu.dev"));
}

QString StatusPresentation::webHost() {
    return webPage().host();
}

// The match is exact and case-sensitive: "ok" gives the green row, while "OK" or an empty word
// falls through to the dim "Status unavailable" row. The good row is the one without a detail.
StatusPresentation::Overall StatusPresentation::overall(const QString& word) {
    if (word == QLatin1String("ok"))
        return {Role::Success, QStringLiteral("All systems operational"), std::nullopt};
    if (word == QLatin1String("degraded"))
        return {Role::Warning, QStringLiteral("Some systems are degraded"),
                QStringLiteral("Part of Varnu is not answering the way it should. Check the "
                               "components below.")};
    if (word == QLatin1String("down"))
        return {Role::Danger, QStringLiteral("Major outage in progress"),
                QStringLiteral("This is on our side. Nothing you do in the app will fix it — "
                               "your work and your workspaces are untouched.")};
    return {Role::TextDim, QStringLiteral("Status unavailable"),
            QStringLiteral("The control plane answered without saying how it is doing.")};
}

// Takes the same three words as overall() but has its own table, so a new status word has to be
// added to both. An unknown word reads as missing data here.
StatusPresentation::Pill StatusPresentation::componentPill(const QString& currentStatus) {
    if (currentStatus == QLatin1String("ok"))
        return {QStringLiteral("Operational"), Role::Success};
    if (currentStatus == QLatin1String("degraded"))
        return {QStringLiteral("Degraded"), Role::Warning};
    if (currentStatus == QLatin1String("down"))
        return {QStringLiteral("Down"), Role::Danger};
    return {QStringLiteral("No data yet"), Role::TextDim};
}

// "major" and "critical" share one colour; a severity outside the three known words stays dim
// rather than alarming.
Role StatusPresentation::severityTint(const QString& severity) {
    if (severity == QLatin1String("minor"))
        return Role::Warning;
    if (severity == QLatin1String("major") || severity == QLatin1String("critical"))
        return Role::Danger;
    return Role::TextDim;
}

StatusPresentation::Shade StatusPresentation::dayShade(const StatusDay& day) {
    // Tested before the ok flag, so a day on which nothing ran gets the neutral line colour
    // whatever that flag says.
    if (day.checks < 1)
        return {Role::BgLine, 1.0};
    if (day.ok)
        return {Role::Success, 0.85};
    // Red needs strictly more than half of the checks to fail. With 4 checks the half is 2, so 2
    // failures stay amber and 3 turn red; with 5 the integer half is also 2, so 3 turn red; a
    // single failed check is red, since 1 / 2 is 0.
    if (day.failures > day.checks / 2)
        return {Role::Danger, 0.85};
    return {Role::Warning, 0.85};
}

// Asks the same questions in the same order as dayShade(), so the words agree with the colour of
// the bar. Change the two together.
QString StatusPresentation::dayTooltip(const StatusDay& day) {
    if (day.checks < 1)
        return day.day + QStringLiteral(" · no data");
    if (day.ok)
        return day.day + QStringLiteral(" · all %1 checks passed").arg(day.checks);
    return day.day + QStringLiteral(" · %1 of %2 checks failed").arg(day.failures).arg(day.checks);
}

// Counts in one pass. For 90 days of which 80 had checks and 1 of those was not ok, the line is
// "90 days of history: 1 day with failures, 10 days with no data."
QString StatusPresentation::barSummary(const std::vector<StatusDay>& days) {
    const qsizetype total = qsizetype(days.size());
    qsizetype measured = 0;
    qsizetype failing = 0;
    for (const StatusDay& d : days) {
        if (d.checks > 0) {
            ++measured;
            if (!d.ok)
                ++failing;
        }
    }
    // Also catches an empty list, which reads "0 days of history: nothing measured yet."
    if (measured == 0)
        return QStringLiteral("%1 days of history: nothing measured yet.").arg(total);
    QString text = QStringLiteral("%1 days of history: %2 day%3 with failures")
                       .arg(total)
                       .arg(failing)
                       .arg(failing == 1 ? QString() : QStringLiteral("s"));
    // The gap is mentioned when there is one; a fully measured history ends after the failure
    // count.
    if (const qsizetype empty = total - measured; empty > 0)
        text += QStringLiteral(", %1 day%2 with no data")
                    .arg(empty)
                    .arg(empty == 1 ? QString() : QStringLiteral("s"));
    return text + QLatin1Char('.');
}

StatusPresentation::Uptime StatusPresentation::uptime(const StatusComponent& component,
                                                      const QLocale& locale) {
    // Whether there is data is judged from the days, not from the uptime number, so a component
    // that was never checked does not appear with a percentage.
    const bool measured = std::any_of(component.days.begin(), component.days.end(),
                                      [](const StatusDay& d) { return d.checks > 0; });
    if (!measured)
        return {QStringLiteral("no uptime data · 90d"), Role::TextDim};
    // The number is printed as it stands, already a percentage: 99.5 becomes "99.50% uptime · 90d"
    // in an English locale.
    return {locale.toString(component.uptime90d, 'f', 2) + QStringLiteral("% uptime · 90d"),
            Role::TextMid};
}

std::map<QString, QString> StatusPresentation::componentLabels(
    const std::vector<StatusComponent>& list) {
    std::map<QString, QString> labels;
    for (const StatusComponent& c : list)
        labels.emplace(c.key, c.label);  // the first of a repeated key wins
    return labels;
}

QString StatusPresentation::affected(const StatusIncident& incident,
                                     const std::map<QString, QString>& labels) {
    QStringList names;
    for (const QString& key : incident.components) {
        const auto it = labels.find(key);
        // A key that has no label is shown as itself, so an affected component is not dropped from
        // the line.
        names << (it == labels.end() ? key : it->second);
    }
    return names.join(QStringLiteral(", "));
}

QString StatusPresentation::timing(const StatusIncident& incident, const QLocale& locale) {
    QString text =
        QStringLiteral("Started ") + BillingFormat::dayAndTime(incident.startedAt, locale);
    if (incident.resolvedAt)
        text +=
            QStringLiteral(" · resolved ") + BillingFormat::dayAndTime(incident.resolvedAt, locale);
    return text;
}

std::vector<StatusIncident> StatusPresentation::ordered(
    const std::vector<StatusIncident>& incidents) {
    std::vector<StatusIncident> open;
    std::vector<StatusIncident> resolved;
    // Each incident is copied into one of the two groups, and the input stays untouched.
    for (const StatusIncident& i : incidents)
        (i.isOpen() ? open : resolved).push_back(i);
    // The smallest possible time stands in for a missing start, which puts such an incident last
    // among the open ones.
    const auto startOf = [](const StatusIncident& i) {
        return i.startedAt ? i.startedAt->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(open.begin(), open.end(),
                     [&](const auto& a, const auto& b) { return startOf(a) > startOf(b); });
    // Dereferencing resolvedAt relies on isOpen() being false only for incidents that have a
    // resolution time.
    std::stable_sort(resolved.begin(), resolved.end(), [](const auto& a, const auto& b) {
        return a.resolvedAt->toMSecsSinceEpoch() > b.resolvedAt->toMSecsSinceEpoch();
    });
    // The resolved group goes behind the open one, so an old open incident still comes before one
    // resolved a minute ago.
    open.insert(open.end(), resolved.begin(), resolved.end());
    return open;
}

QString StatusPresentation::staleLine(const std::optional<QString>& ago) {
    if (!ago)
        return QStringLiteral("Couldn't refresh just now — showing the last answer we got.");
    return QStringLiteral("Couldn't refresh just now — showing the answer from %1.").arg(*ago);
}

QString StatusPresentation::footerLine(const std::optional<QDateTime>& generatedAt,
                                       const std::optional<QString>& fetchedAgo,
                                       const QLocale& locale) {
    QString text = QStringLiteral("Measured ") + BillingFormat::dayAndTime(generatedAt, locale);
    if (fetchedAgo)
        text += QStringLiteral(" · fetched ") + *fetchedAgo;
    // The interval is fixed text, not read from a timer, so it has to be kept in step by hand.
    return text + QStringLiteral(" · refreshes every 60s.");
}

}  // namespace varnu
