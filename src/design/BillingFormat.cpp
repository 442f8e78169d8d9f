/*
 * Turns dates into short local text and measures input text against an optional limit. The date
 * functions share one pattern, derived from the locale's long format, and treat a null date and an
 * invalid one alike. The input functions all build on the same grapheme count, so the counter's
 * number and its colour cannot disagree.
 */
#include "design/BillingFormat.h"

#include "platform/Graphemes.h"

#include <QRegularExpression>

namespace varnu {

namespace {

// A long format of "dddd, MMMM d, yyyy" becomes "MMM d, yyyy".
QString datePattern(const QLocale& locale) {
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Keep year, month and day: drop the weekday and shorten the month name.
    static const QRegularExpression weekdayLead(QStringLiteral("d{4}[,.]?\\s*"));
    static const QRegularExpression weekdayTrail(QStringLiteral("\\s*[,.]?\\s*d{4}"));
    pattern.remove(weekdayLead);
    pattern.remove(weekdayTrail);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

}  // namespace

QList<ProseRun> BillingFormat::prose(const QString& text) {
    return MarkdownInline::parse(text, {.strikethrough = false});
}

QString BillingFormat::day(const std::optional<QDateTime>& date, const QLocale& locale) {
    if (!date || !date->isValid())
        return QStringLiteral("\u2014");
    return locale.toString(date->toLocalTime(), datePattern(locale));
}

QString BillingFormat::dayAndTime(const std::optional<QDateTime>& date, const QLocale& locale) {
    if (!date || !date->isValid())
        return QStringLiteral("\u2014");
    // Converted once, so the day and the time come from the same local moment, also near midnight.
    const QDateTime local = date->toLocalTime();
    return locale.toString(local, datePattern(locale)) + QStringLiteral(", ") +
           locale.toString(local.time(), locale.timeFormat(QLocale::ShortFormat));
}

std::optional<QString> BillingFormat::ago(const std::optional<QDateTime>& date,
                                          const QDateTime& now, const QLocale& locale) {
    if (!date || !date->isValid())
        return std::nullopt;
    // Whole seconds, truncated towards zero.
    const qint64 s = date->msecsTo(now) / 1000;
    if (s < 5)
        return QStringLiteral("just now");
    if (s < 60)
        return QStringLiteral("%1s ago").arg(s);
    // Integer division drops the remainder: 119 seconds give "1 min ago" and 7199 seconds give "1
    // h ago".
    if (s < 3600)
        return QStringLiteral("%1 min ago").arg(s / 60);
    if (s < 86400)
        return QStringLiteral("%1 h ago").arg(s / 3600);
    return day(date, locale);
}

int BillingInput::length(const QString& text) {
    return graphemeCount(text);
}

// Text exactly at the limit is not over it, and without a limit nothing is, which keeps
// counterRole at the faint colour.
bool BillingInput::isOver(const QString& text, std::optional<int> limit) {
    return limit && length(text) > *limit;
}

QString BillingInput::counter(const QString& text, std::optional<int> limit) {
    if (!limit)
        return {};
    return QString::number(length(text)) + QLatin1Char('/') + QString::number(*limit);
}

Role BillingInput::counterRole(const QString& text, std::optional<int> limit) {
    return isOver(text, limit) ? Role::Danger : Role::TextFaint;
}

Role BillingInput::borderRole(bool over, bool focused) {
    if (over)
        return Role::Danger;
    if (focused)
        return Role::TextDim;
    return Role::Border;
}

}  // namespace varnu
