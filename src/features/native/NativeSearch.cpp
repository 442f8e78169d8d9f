#include "features/native/NativeSearch.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace varnu::NativeSearch {

namespace {
using Characters = QList<QString>;

// The person-visible characters of a text, lowercased and composed, so "é" typed either
// way is one character and matches the other.
Characters charactersOf(const QString& text) {
    const QString folded = text.toLower().normalized(QString::NormalizationForm_C);
    Characters out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, folded);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.append(folded.mid(start, end - start));
        start = end;
    }
    return out;
}

bool isSeparator(const QString& character) {
    static const QStringList kSeparators{
        QStringLiteral(" "), QStringLiteral("-"), QStringLiteral("_"), QStringLiteral("/"),
        QStringLiteral("."), QStringLiteral("@"), QStringLiteral(":")};
    return kSeparators.contains(character);
}

qsizetype find(const Characters& text, const Characters& query) {
    for (qsizetype at = 0; at + query.size() <= text.size(); ++at) {
        if (std::equal(query.begin(), query.end(), text.begin() + at))
            return at;
    }
    return -1;
}

// One greedy pass: each query character takes the earliest place it can.
std::optional<int> scattered(const Characters& query, const Characters& text) {
    qsizetype next = 0;
    qsizetype previous = -1;
    qsizetype gaps = 0;
    for (qsizetype i = 0; i < text.size() && next < query.size(); ++i) {
        if (text[i] != query[next])
            continue;
        if (previous >= 0)
            gaps += i - previous - 1;
        previous = i;
        ++next;
    }
    if (next < query.size())
        return std::nullopt;
    return int(std::max<qsizetype>(100, 500 - 4 * gaps));
}

QString agentText(const Workspace& workspace) {
    return cliAgentDisplayName(workspace.agent()).value_or(QStringLiteral("Unknown"));
}

int statusGroup(WorkspaceStatus status) {
    switch (status) {
        case WorkspaceStatus::awaitingInput:
            return 0;
        case WorkspaceStatus::failed:
            return 1;
        case WorkspaceStatus::idle:
            return 2;
        case WorkspaceStatus::spawning:
        case WorkspaceStatus::running:
            return 3;
        default:
            return 4;
    }
}

// Later activity first; none counts as the most distant past.
bool moreRecent(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (!a || !b)
        return a.has_value() && !b.has_value();
    return *a > *b;
}
}  // namespace

std::optional<int> score(const QString& query, const QString& text) {
    if (query.isEmpty())
        return 0;
    if (text.isEmpty())
        return std::nullopt;
    const Characters q = charactersOf(query);
    const Characters t = charactersOf(text);
    if (q == t)
        return 1000;
    if (q.size() <= t.size() && std::equal(q.begin(), q.end(), t.begin()))
        return 900;
    const qsizetype at = find(t, q);
    if (at >= 0) {
        const int base = (at == 0 || isSeparator(t[at - 1])) ? 800 : 700;
        return base - int(std::min<qsizetype>(at, 100));
    }
    return scattered(q, t);
}

std::optional<int> rank(const QString& query, const Workspace& workspace) {
    if (query.isEmpty())
        return 0;
    const std::pair<QString, int> texts[] = {
        {workspace.name, 0},
        {workspace.projectName, -120},
        {workspace.branch.value_or(QString()), -160},
        {workspace.agentHostHostname, -200},
        {agentText(workspace), -240},
        {workspace.path, -280},
    };
    std::optional<int> best;
    for (const auto& [text, penalty] : texts) {
        if (const std::optional<int> s = score(query, text)) {
            const int sum = *s + penalty;
            if (!best || sum > *best)
                best = sum;
        }
    }
    return best;
}

QList<Workspace> results(const QString& query, const QList<Workspace>& workspaces) {
    const QString trimmed = query.trimmed();
    QList<Workspace> out;
    if (trimmed.isEmpty()) {
        out = workspaces;
        std::stable_sort(out.begin(), out.end(), [](const Workspace& a, const Workspace& b) {
            const int ga = statusGroup(a.status);
            const int gb = statusGroup(b.status);
            if (ga != gb)
                return ga < gb;
            return moreRecent(a.lastActivity, b.lastActivity);
        });
        return out;
    }
    QList<std::pair<int, Workspace>> ranked;
    for (const Workspace& workspace : workspaces) {
        if (const std::optional<int> r = rank(trimmed, workspace))
            ranked.append({*r, workspace});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return moreRecent(a.second.lastActivity, b.second.lastActivity);
    });
    for (auto& entry : ranked)
        out.append(std::move(entry.second));
    return out;
}

}  // namespace varnu::NativeSearch
