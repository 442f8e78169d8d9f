#include "features/native/NativeSearch.h"

#include <QTextBoundaryFinder>
#include <QVarLengthArray>
#include <algorithm>

namespace varnu::NativeSearch {

namespace {
// The person-visible characters of a text, lowercased and composed, so "é" typed either
// way is one character and matches the other. Each character is a view into `folded`; a
// text with nothing that clusters (below the combining marks, no CR LF) is one character
// per unit and skips the normalisation and the boundary finder, which is almost every name
// and path a keystroke ranks.
struct Characters {
    QString folded;
    QVarLengthArray<QStringView, 64> at;

    qsizetype size() const { return at.size(); }
    QStringView operator[](qsizetype i) const { return at[i]; }
};

bool clustersNothing(const QString& text) {
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (u[i] >= 0x300 || (u[i] == u'\r' && i + 1 < n && u[i + 1] == u'\n'))
            return false;
    }
    return true;
}

void fill(Characters& out, const QString& text) {
    out.at.clear();
    const QString lowered = text.toLower();
    if (clustersNothing(lowered)) {
        out.folded = lowered;
        const QStringView all(out.folded);
        out.at.reserve(all.size());
        for (qsizetype i = 0; i < all.size(); ++i)
            out.at.append(all.sliced(i, 1));
        return;
    }
    out.folded = lowered.normalized(QString::NormalizationForm_C);
    const QStringView all(out.folded);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, out.folded);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out.at.append(all.sliced(start, end - start));
        start = end;
    }
}

bool isSeparator(QStringView character) {
    if (character.size() != 1)
        return false;
    switch (character.front().unicode()) {
        case u' ':
        case u'-':
        case u'_':
        case u'/':
        case u'.':
        case u'@':
        case u':':
            return true;
        default:
            return false;
    }
}

// Most characters are one unit: compared in place, not through the general string compare.
bool same(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    return a.size() == 1 ? a.front() == b.front() : a == b;
}

bool sameFrom(const Characters& text, qsizetype from, const Characters& query) {
    for (qsizetype i = 0; i < query.size(); ++i) {
        if (!same(text[from + i], query[i]))
            return false;
    }
    return true;
}

qsizetype find(const Characters& text, const Characters& query) {
    for (qsizetype at = 0; at + query.size() <= text.size(); ++at) {
        if (sameFrom(text, at, query))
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
        if (!same(text[i], query[next]))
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

// `text` is scratch space the caller keeps, so ranking thousands of texts allocates once.
std::optional<int> scoreFolded(const Characters& q, const QString& raw, Characters& t) {
    if (q.size() == 0)
        return 0;
    if (raw.isEmpty())
        return std::nullopt;
    fill(t, raw);
    if (q.size() == t.size() && sameFrom(t, 0, q))
        return 1000;
    if (q.size() <= t.size() && sameFrom(t, 0, q))
        return 900;
    const qsizetype at = find(t, q);
    if (at >= 0) {
        const int base = (at == 0 || isSeparator(t[at - 1])) ? 800 : 700;
        return base - int(std::min<qsizetype>(at, 100));
    }
    return scattered(q, t);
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
    Characters q;
    fill(q, query);
    Characters t;
    return scoreFolded(q, text, t);
}

namespace {
std::optional<int> rankFolded(const Characters& q, const Workspace& workspace, Characters& t) {
    const std::pair<const QString*, int> texts[] = {
        {&workspace.name, 0},
        {&workspace.projectName, -120},
        {nullptr, -160},  // the branch, when there is one
        {&workspace.agentHostHostname, -200},
        {nullptr, -240},  // the coding agent's name
        {&workspace.path, -280},
    };
    const QString agent = agentText(workspace);
    std::optional<int> best;
    for (int i = 0; i < 6; ++i) {
        const QString* text = texts[i].first;
        if (i == 2)
            text = workspace.branch ? &*workspace.branch : nullptr;
        else if (i == 4)
            text = &agent;
        if (!text)
            continue;
        // A text can add at most 1000 to its penalty: none can beat what is found already.
        if (best && 1000 + texts[i].second <= *best)
            continue;
        if (const std::optional<int> s = scoreFolded(q, *text, t)) {
            const int sum = *s + texts[i].second;
            if (!best || sum > *best)
                best = sum;
        }
    }
    return best;
}
}  // namespace

std::optional<int> rank(const QString& query, const Workspace& workspace) {
    if (query.isEmpty())
        return 0;
    Characters q;
    fill(q, query);
    Characters t;
    return rankFolded(q, workspace, t);
}

QList<Workspace> results(const QString& query, const QList<Workspace>& workspaces) {
    // Ranked and sorted as places in the list: a workspace is a large record, copied once,
    // into the answer, never while sorting.
    const QString trimmed = query.trimmed();
    std::vector<std::pair<int, qsizetype>> ranked;
    ranked.reserve(std::size_t(workspaces.size()));
    if (trimmed.isEmpty()) {
        for (qsizetype i = 0; i < workspaces.size(); ++i)
            ranked.emplace_back(-statusGroup(workspaces[i].status), i);
    } else {
        Characters q;
        fill(q, trimmed);
        Characters scratch;
        for (qsizetype i = 0; i < workspaces.size(); ++i) {
            if (const std::optional<int> r = rankFolded(q, workspaces[i], scratch))
                ranked.emplace_back(*r, i);
        }
    }
    // Higher first (a query's rank; without one, the status group, negated), then the most
    // recently active.
    std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return moreRecent(workspaces[a.second].lastActivity, workspaces[b.second].lastActivity);
    });
    QList<Workspace> out;
    out.reserve(qsizetype(ranked.size()));
    for (const auto& entry : ranked)
        out.append(workspaces[entry.second]);
    return out;
}

}  // namespace varnu::NativeSearch
