/*
 * Turns tool calls and their results into short display text: a label per call, a summary sentence
 * for a run of calls, and small formatters for times, sizes, paths and commands. The pair form of
 * `describe` pulls name, input and result file out of a pair and hands them to the long form,
 * which picks a label by tool name. `summarize` calls `describe` on each pair and counts the
 * groups, so a tool's label and its place in the summary cannot disagree. Odd input falls back to
 * empty text or the raw value.
 */
#include "features/conversation/ToolLabels.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <array>
#include <cmath>

#include "wire/Iso8601.h"

namespace varnu {

namespace Conversation {

namespace {

// A member that is a string with something besides blanks, as sent.
std::optional<QString> member(const std::map<QString, JSONValue>& input, const char* key) {
    // Absent, non-string and blank values all read as missing, so callers need one fallback. A
    // line break counts as content: "  " is missing, but "\n" is returned as sent.
    const auto it = input.find(QLatin1StringView(key));
    if (it == input.end() || it->second.kind() != JSONValue::Kind::string)
        return std::nullopt;
    const QString s = it->second.toString();
    for (const QChar c : s) {
        if (!c.isSpace() || c == u'\n' || c == u'\r')
            return s;
    }
    return std::nullopt;
}

QString firstLine(const QString& s) {
    const qsizetype nl = s.indexOf(u'\n');
    return nl < 0 ? s : s.left(nl);
}

// Gives the edit group, which the "Read" branch of `describe` overrides. Without a path the target
// stays empty; a file directly under the root, such as "/a.txt", has an empty directory and so no
// detail.
Label pathLabel(const char* symbol, const char* verb, const std::optional<QString>& path) {
    Label l{QString::fromLatin1(symbol),
            QString::fromLatin1(verb),
            {},
            std::nullopt,
            false,
            Group::edit};
    if (!path)
        return l;
    const SplitPath split = splitPath(*path);
    l.target = split.base;
    if (!split.dir.isEmpty())
        l.detail = shortDir(split.dir);
    return l;
}

QString displayName(const QString& name) {
    if (!name.startsWith(u"mcp__"))
        return name;
    // "mcp__srv__my_tool" splits after the prefix into "srv" and "my_tool" and reads "srv · my
    // tool". A name with nothing after the server part, such as "mcp__srv", comes back unchanged.
    const QStringList pieces = name.mid(5).split(QStringLiteral("__"));
    if (pieces.size() < 2)
        return name;
    QStringList rest = pieces.mid(1);
    for (QString& p : rest)
        p.replace(u'_', u' ');
    return pieces.front() + QStringLiteral(" \u00B7 ") + rest.join(u' ');
}

}  // namespace

// Names are compared exactly, case included, and the first match returns. An empty name and an
// unknown one are handled last, in that order.
Label describe(const std::optional<QString>& name, const std::map<QString, JSONValue>& input,
               const std::optional<QString>& filePath) {
    const QString n = name.value_or(QString());
    if (n == u"Bash") {
        // Cleaning comes before the cut to one line because a leading `cd` may be followed by a
        // line break: "cd /app &&\nmake" gives "make", while cutting first would leave "cd /app
        // &&".
        const QString command =
            firstLine(cleanCommand(member(input, "command").value_or(QString())));
        // A description takes the target's place and pushes the command into the detail, so the
        // target is then prose and not mono.
        if (const std::optional<QString> description = member(input, "description"))
            return {QStringLiteral("apple.terminal"),
                    QStringLiteral("Ran"),
                    *description,
                    command,
                    false,
                    Group::command};
        return {QStringLiteral("apple.terminal"),
                QStringLiteral("Ran"),
                command,
                std::nullopt,
                true,
                Group::command};
    }
    // The call's own argument wins; the path reported by the result fills in when the argument is
    // missing or blank.
    const auto path = [&](const char* key) {
        std::optional<QString> p = member(input, key);
        return p ? p : filePath;
    };
    if (n == u"Read") {
        Label l = pathLabel("doc.text", "Read", path("file_path"));
        l.group = Group::read;
        return l;
    }
    if (n == u"Write")
        return pathLabel("pencil", "Wrote", path("file_path"));
    if (n == u"Edit" || n == u"MultiEdit")
        return pathLabel("pencil", "Edited", path("file_path"));
    if (n == u"NotebookEdit")
        return pathLabel("pencil", "Edited", path("notebook_path"));
    if (n == u"Grep") {
        std::optional<QString> detail;
        if (const std::optional<QString> p = member(input, "path"))
            detail = shortDir(*p);
        return {QStringLiteral("magnifyingglass"),
                QStringLiteral("Searched"),
                member(input, "pattern").value_or(QString()),
                detail,
                true,
                Group::search};
    }
    if (n == u"Glob")
        return {QStringLiteral("magnifyingglass"),
                QStringLiteral("Listed"),
                member(input, "pattern").value_or(QString()),
                std::nullopt,
                true,
                Group::search};
    if (n == u"WebFetch") {
        const QString url = member(input, "url").value_or(QString());
        // A URL that fails strict parsing, or parses without a host, is shown whole instead of
        // leaving the target empty.
        const QUrl parsed(url, QUrl::StrictMode);
        const QString host = parsed.isValid() ? parsed.host() : QString();
        return {QStringLiteral("globe"),
                QStringLiteral("Fetched"),
                host.isEmpty() ? url : host,
                std::nullopt,
                false,
                Group::web};
    }
    if (n == u"WebSearch")
        return {QStringLiteral("globe"),
                QStringLiteral("Searched the web"),
                member(input, "query").value_or(QString()),
                std::nullopt,
                false,
                Group::web};
    if (n == u"Task" || n == u"Agent")
        return {QStringLiteral("arrow.triangle.branch"),
                QStringLiteral("Delegated"),
                member(input, "description").value_or(QString()),
                std::nullopt,
                false,
                Group::agent};
    if (n == u"TodoWrite") {
        QString target;
        const auto todos = input.find(QStringLiteral("todos"));
        if (todos != input.end() && todos->second.kind() == JSONValue::Kind::array) {
            const JSONValue::Array items = todos->second.toArray();
            // An empty list keeps the target empty rather than showing "0/0 done". The total
            // counts every element, even those that are not objects: three items with one
            // completed give "1/3 done".
            if (!items.empty()) {
                int done = 0;
                for (const JSONValue& item : items) {
                    if (item.kind() != JSONValue::Kind::object)
                        continue;
                    const JSONValue::Object o = item.toObject();
                    const auto status = o.find(QStringLiteral("status"));
                    if (status != o.end() && status->second.kind() == JSONValue::Kind::string &&
                        status->second.toString() == u"completed")
                        ++done;
                }
                target = QStringLiteral("%1/%2 done").arg(done).arg(items.size());
            }
        }
        return {QStringLiteral("checklist"),
                QStringLiteral("Updated to-dos"),
                target,
                std::nullopt,
                false,
                Group::todo};
    }
    // Reached by a result that has no call, and by a call whose name is empty; the result's file
    // is the only thing left to show.
    if (n.isEmpty()) {
        QString target;
        if (filePath)
            target = splitPath(*filePath).base;
        return {QStringLiteral("checkmark"),
                QStringLiteral("Result"),
                target,
                std::nullopt,
                false,
                Group::other};
    }
    QString target;
    // The map iterates in key order, not in the order sent, so with "path" and "query" both filled
    // the path is shown. Unlike `member`, this accepts a string of blanks.
    for (const auto& [key, value] : input) {
        if (value.kind() == JSONValue::Kind::string && !value.toString().isEmpty()) {
            target = firstLine(value.toString());
            break;
        }
    }
    return {QStringLiteral("checkmark"), displayName(n), target, std::nullopt, false, Group::other};
}

Label describe(const ToolPair& pair) {
    std::optional<QString> name;
    // Static so that the pointer below stays valid for a pair without a call, and so that a real
    // input is read in place instead of copied.
    static const std::map<QString, JSONValue> kNoInput;
    const std::map<QString, JSONValue>* input = &kNoInput;
    if (pair.call && pair.call->tool) {
        name = pair.call->tool->name;
        input = &pair.call->tool->input.map();
    }
    std::optional<QString> filePath;
    if (pair.result && pair.result->result)
        filePath = pair.result->result->filePath;
    return describe(name, *input, filePath);
}

QString summarize(const std::vector<ToolPairPtr>& pairs) {
    struct Phrase {
        const char* one;
        const char* many;
    };
    // Indexed by the numeric value of `Group`: the rows must keep the enum's order, and a new
    // group needs a row here and a larger size in both arrays.
    static constexpr std::array<Phrase, 8> kPhrases{{
        {"Ran %n command", "Ran %n commands"},
        {"read %n file", "read %n files"},
        {"edited %n file", "edited %n files"},
        {"ran %n search", "ran %n searches"},
        {"fetched %n page", "fetched %n pages"},
        {"delegated %n task", "delegated %n tasks"},
        {"updated to-dos", "updated to-dos %n times"},
        {"used %n tool", "used %n tools"},
    }};
    std::array<int, 8> counts{};
    for (const ToolPairPtr& p : pairs)
        ++counts[size_t(describe(*p).group)];
    QStringList phrases;
    for (size_t g = 0; g < counts.size(); ++g) {
        if (counts[g] == 0)
            continue;
        // Two commands and one read give "Ran 2 commands, read 1 file". The singular to-do phrase
        // has no "%n", so the replacement leaves it alone.
        QString phrase = QString::fromLatin1(counts[g] == 1 ? kPhrases[g].one : kPhrases[g].many);
        phrases.append(phrase.replace(QStringLiteral("%n"), QString::number(counts[g])));
    }
    QString out = phrases.join(QStringLiteral(", "));
    // Whichever group comes first starts the sentence, so "read 1 file" alone becomes "Read 1
    // file". The check keeps an empty list of pairs from indexing an empty string.
    if (!out.isEmpty())
        out[0] = out[0].toUpper();
    return out;
}

// The names must match those that `describe` puts in the edit group. The patch test also catches
// other tools, and pairs whose call is absent.
bool isEdit(const ToolPair& pair) {
    if (pair.call && pair.call->tool) {
        const QString& n = pair.call->tool->name;
        if (n == u"Edit" || n == u"MultiEdit" || n == u"Write" || n == u"NotebookEdit")
            return true;
    }
    return pair.result && pair.result->result && !pair.result->result->patch.empty();
}

// Only the first character decides, and context lines count for neither side: " a", "-b", "+c",
// "+d" give 2 added and 1 deleted.
DiffStat diffstat(const std::vector<QStringList>& patch) {
    DiffStat s;
    for (const QStringList& hunk : patch) {
        for (const QString& line : hunk) {
            if (line.startsWith(u'+'))
                ++s.add;
            else if (line.startsWith(u'-'))
                ++s.del;
        }
    }
    return s;
}

QString formatTime(const std::optional<QString>& at, const QDateTime& now) {
    if (!at)
        return {};
    const std::optional<QDateTime> instant = Iso8601::parse(*at);
    if (!instant)
        return {};
    const QDateTime local = instant->toLocalTime();
    const QLocale locale;
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    // Both sides are converted to local time first, since an instant late in the UTC day may fall
    // on another local date.
    if (local.date() == now.toLocalTime().date())
        return time;
    // Day and abbreviated month in the locale's order, no year.
    QString dayMonth = locale.dateFormat(QLocale::ShortFormat);
    // Compares where the first "M" and the first "d" stand in the short date format: "M/d/yy"
    // gives "Mar 5", "dd.MM.yy" gives "5 Mar".
    const bool monthFirst =
        dayMonth.indexOf(u'M') >= 0 && dayMonth.indexOf(u'M') < dayMonth.indexOf(u'd');
    const QString day = QString::number(local.date().day());
    const QString month = locale.monthName(local.date().month(), QLocale::ShortFormat);
    return (monthFirst ? month + u' ' + day : day + u' ' + month) + u' ' + time;
}

QString formatTime(const std::optional<QString>& at) {
    return formatTime(at, QDateTime::currentDateTime());
}

// Kilobytes round to the nearest whole, so 1536 gives "2 KB" and 1048575 still reads "1024 KB".
// Megabytes keep one decimal: 1572864 gives "1.5 MB". Negative values fall into the byte branch.
QString formatBytes(qint64 n) {
    if (n <= 1023)
        return QString::number(n) + QStringLiteral(" B");
    if (n < 1'048'576)
        return QString::number(qint64(std::llround(double(n) / 1024.0))) + QStringLiteral(" KB");
    return QString::number(double(n) / 1'048'576.0, 'f', 1) + QStringLiteral(" MB");
}

QString cleanCommand(const QString& command) {
    // Matches `cd`, one quoted or bare directory, then "&&" or ";". The separator is required, so
    // a lone "cd /app" is kept, as is "cd /app || make".
    static const QRegularExpression kLeadingCd(
        QStringLiteral(R"(^cd\s+("[^"]*"|'[^']*'|[^\s;&]+)\s*(&&|;)\s*)"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString s = command.trimmed();
    // Each round strips one change of directory from the front: "cd /a && cd b; make" becomes "cd
    // b; make", then "make". A fourth one would stay.
    for (int round = 0; round < 3; ++round) {
        const QRegularExpressionMatch m = kLeadingCd.match(s);
        if (!m.hasMatch() || m.capturedLength() == 0)
            break;
        s = s.mid(m.capturedLength());
    }
    return s;
}

SplitPath splitPath(const QString& path) {
    QString p = path;
    // Trailing slashes go first so that "/a/b/" yields base "b" and directory "/a" rather than an
    // empty base. A path of slashes alone gives two empty strings.
    while (p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0)
        return {p, {}};
    return {p.mid(slash + 1), p.left(slash)};
}

QString shortDir(const QString& dir) {
    // Empty parts are skipped so the leading slash does not count as a level: "/app/src" has two
    // and is returned untouched, "/home/me/app/src" becomes "…/app/src".
    const QStringList pieces = dir.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() <= 2)
        return dir;
    return QStringLiteral("\u2026/") + pieces.mid(pieces.size() - 2).join(u'/');
}

}  // namespace Conversation

}  // namespace varnu
