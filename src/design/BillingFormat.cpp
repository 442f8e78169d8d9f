#include "design/BillingFormat.h"

#include "platform/ui/ExternalLinks.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace varnu {

namespace {

struct Style {
    bool strong = false;
    bool emphasis = false;
};

class ProseParser {
public:
    explicit ProseParser(const QString& text) : m_text(text) {}

    QList<ProseRun> parse() {
        parseSpan(0, m_text.size(), Style{}, QUrl());
        flush();
        return m_runs;
    }

private:
    bool isWordChar(qsizetype i) const {
        return i >= 0 && i < m_text.size() && m_text.at(i).isLetterOrNumber();
    }
    bool isSpace(qsizetype i) const {
        return i < 0 || i >= m_text.size() || m_text.at(i).isSpace();
    }

    // Finds the closing delimiter `delim` for an opener at `from`, within [from, end).
    qsizetype findCloser(const QString& delim, qsizetype from, qsizetype end) const {
        const bool underscore = delim.startsWith(QLatin1Char('_'));
        for (qsizetype i = from; i + delim.size() <= end; ++i) {
            if (m_text.at(i) == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (m_text.at(i) == QLatin1Char('`')) {
                const qsizetype close = m_text.indexOf(QLatin1Char('`'), i + 1);
                if (close >= 0 && close < end)
                    i = close;
                continue;
            }
            if (QStringView(m_text).mid(i, delim.size()) != delim)
                continue;
            if (i == from || isSpace(i - 1))
                continue;  // a closer follows text, not a space
            if (underscore && isWordChar(i + delim.size()))
                continue;  // no intraword underscores
            // For a single delimiter, do not stop inside a double one.
            if (delim.size() == 1 && i + 1 < end && m_text.at(i + 1) == delim.at(0)) {
                ++i;
                continue;
            }
            return i;
        }
        return -1;
    }

    void append(const QString& s, const Style& style, bool code, const QUrl& link) {
        if (s.isEmpty())
            return;
        if (!m_runs.isEmpty() || !m_pending.text.isEmpty()) {
            if (m_pending.strong == style.strong && m_pending.emphasis == style.emphasis &&
                m_pending.code == code && m_pending.link == link) {
                m_pending.text += s;
                return;
            }
            flush();
        }
        m_pending = ProseRun{s, style.strong, style.emphasis, code, link};
    }
    void flush() {
        if (!m_pending.text.isEmpty())
            m_runs << m_pending;
        m_pending = ProseRun{};
    }

    void parseSpan(qsizetype begin, qsizetype end, Style style, const QUrl& link) {
        qsizetype i = begin;
        QString plain;
        auto emitPlain = [&] {
            append(plain, style, false, link);
            plain.clear();
        };
        while (i < end) {
            const QChar ch = m_text.at(i);
            // Backslash escapes of punctuation.
            if (ch == QLatin1Char('\\') && i + 1 < end && m_text.at(i + 1).isPunct()) {
                plain += m_text.at(i + 1);
                i += 2;
                continue;
            }
            if (ch == QLatin1Char('`')) {
                const qsizetype close = m_text.indexOf(QLatin1Char('`'), i + 1);
                if (close > i + 1 && close < end) {
                    emitPlain();
                    append(m_text.mid(i + 1, close - i - 1), style, true, link);
                    i = close + 1;
                    continue;
                }
            }
            if (ch == QLatin1Char('[') && link.isEmpty()) {
                emitPlain();
                if (auto next = tryLink(i, end, style); next >= 0) {
                    // tryLink appended the link itself.
                    i = next;
                    continue;
                }
            }
            if (ch == QLatin1Char('*') || ch == QLatin1Char('_')) {
                const bool dbl = i + 1 < end && m_text.at(i + 1) == ch;
                const QString delim = dbl ? QString(2, ch) : QString(ch);
                const bool opensOk =
                    !isSpace(i + delim.size()) && !(ch == QLatin1Char('_') && isWordChar(i - 1));
                if (opensOk) {
                    const qsizetype close = findCloser(delim, i + delim.size(), end);
                    if (close > i + delim.size()) {
                        emitPlain();
                        Style inner = style;
                        (dbl ? inner.strong : inner.emphasis) = true;
                        parseSpan(i + delim.size(), close, inner, link);
                        i = close + delim.size();
                        continue;
                    }
                }
                plain += delim;
                i += delim.size();
                continue;
            }
            plain += ch;
            ++i;
        }
        emitPlain();
    }

    // "[text](target)": returns the index after it, or -1 when it is not a link.
    qsizetype tryLink(qsizetype open, qsizetype end, const Style& style) {
        int depth = 0;
        qsizetype closeBracket = -1;
        for (qsizetype i = open; i < end; ++i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('['))
                ++depth;
            else if (c == QLatin1Char(']') && --depth == 0) {
                closeBracket = i;
                break;
            }
        }
        if (closeBracket < 0 || closeBracket + 1 >= end ||
            m_text.at(closeBracket + 1) != QLatin1Char('('))
            return -1;
        // The target ends at the parenthesis that balances the opening one.
        qsizetype closeParen = -1;
        int parens = 1;
        for (qsizetype i = closeBracket + 2; i < end; ++i) {
            if (m_text.at(i) == QLatin1Char('('))
                ++parens;
            else if (m_text.at(i) == QLatin1Char(')') && --parens == 0) {
                closeParen = i;
                break;
            }
        }
        if (closeParen < 0)
            return -1;
        const QString target =
            m_text.mid(closeBracket + 2, closeParen - closeBracket - 2).trimmed();
        if (target.contains(QLatin1Char(' ')) || target.contains(QLatin1Char('\n')))
            return -1;
        const QUrl url(target, QUrl::StrictMode);
        flush();
        parseSpan(open + 1, closeBracket, style, BillingFormat::isOpenableLink(url) ? url : QUrl());
        flush();
        return closeParen + 1;
    }

    const QString& m_text;
    QList<ProseRun> m_runs;
    ProseRun m_pending;
};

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
    return ProseParser(text).parse();
}

bool BillingFormat::isOpenableLink(const QUrl& url) {
    return ExternalLinks::isOpenable(url);
}

QString BillingFormat::day(const std::optional<QDateTime>& date, const QLocale& locale) {
    if (!date || !date->isValid())
        return QStringLiteral("\u2014");
    return locale.toString(date->toLocalTime(), datePattern(locale));
}

QString BillingFormat::dayAndTime(const std::optional<QDateTime>& date, const QLocale& locale) {
    if (!date || !date->isValid())
        return QStringLiteral("\u2014");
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
    if (s < 3600)
        return QStringLiteral("%1 min ago").arg(s / 60);
    if (s < 86400)
        return QStringLiteral("%1 h ago").arg(s / 3600);
    return day(date, locale);
}

int BillingInput::length(const QString& text) {
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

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
