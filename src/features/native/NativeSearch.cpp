#include "features/native/NativeSearch.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <limits>

namespace varnu::NativeSearch {

namespace {
// The searched texts in falling importance, each with the penalty added to its score.
constexpr int kNativeSearchPenalties[6] = {0, -120, -160, -200, -240, -280};

// A text with nothing that clusters (below the combining marks, no CR LF) is one character
// per unit and skips the normalisation and the boundary finder.
bool clustersNothing(const QString& text) {
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (u[i] >= 0x300 || (u[i] == u'\r' && i + 1 < n && u[i + 1] == u'\n'))
            return false;
    }
    return true;
}

// Letters and digits have bits of their own; the other units share the rest.
quint64 unitBit(char16_t unit) {
    if (unit >= u'a' && unit <= u'z')
        return quint64(1) << (unit - u'a');
    if (unit >= u'0' && unit <= u'9')
        return quint64(1) << (26 + unit - u'0');
    return quint64(1) << (36 + unit % 28);
}

quint64 unitsOf(QStringView text) {
    quint64 bits = 0;
    for (QChar unit : text)
        bits |= unitBit(unit.unicode());
    return bits;
}

FoldedText fold(const QString& text) {
    FoldedText out;
    // ASCII without capitals or line breaks, as almost every name, host and path is, folds to
    // itself: shared, not copied, and read once.
    quint64 units = 0;
    bool plain = true;
    for (QChar unit : text) {
        const char16_t u = unit.unicode();
        if (u >= 0x80 || (u >= u'A' && u <= u'Z') || u == u'\r') {
            plain = false;
            break;
        }
        units |= unitBit(u);
    }
    if (plain) {
        out.text = text;
        out.units = units;
        return out;
    }
    QString lowered = text.toLower();
    if (clustersNothing(lowered)) {
        out.text = std::move(lowered);
        out.units = unitsOf(out.text);
        return out;
    }
    out.text = lowered.normalized(QString::NormalizationForm_C);
    out.units = unitsOf(out.text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, out.text);
    out.starts.push_back(0);
    while (finder.toNextBoundary() != -1)
        out.starts.push_back(finder.position());
    return out;
}

// The person-visible characters of a folded text, each a view into it.
struct Characters {
    explicit Characters(const FoldedText& folded)
        : text(folded.text),
          starts(folded.starts.empty() ? nullptr : folded.starts.data()),
          count(starts ? qsizetype(folded.starts.size()) - 1 : text.size()) {}

    QStringView text;
    const qsizetype* starts;  // none: one unit per character
    qsizetype count;

    qsizetype size() const { return count; }
    QStringView operator[](qsizetype i) const {
        return starts ? text.sliced(starts[i], starts[i + 1] - starts[i]) : text.sliced(i, 1);
    }
};

// A folded text whose every unit is a character of its own: compared unit by unit, which is
// what almost every keystroke compares.
struct Units {
    explicit Units(const FoldedText& folded) : text(folded.text) {}

    QStringView text;

    qsizetype size() const { return text.size(); }
    QChar operator[](qsizetype i) const { return text[i]; }
};

bool isSeparator(QChar character) {
    switch (character.unicode()) {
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

bool isSeparator(QStringView character) {
    return character.size() == 1 && isSeparator(character.front());
}

bool same(QChar a, QChar b) {
    return a == b;
}

// Most characters are one unit: compared in place, not through the general string compare.
bool same(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    return a.size() == 1 ? a.front() == b.front() : a == b;
}

template <typename Text>
bool sameFrom(const Text& text, qsizetype from, const Text& query) {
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

// One unit per character: the offset in units is the offset in characters.
qsizetype find(const Units& text, const Units& query) {
    return text.text.indexOf(query.text);
}

// One greedy pass: each query character takes the earliest place it can.
template <typename Text>
std::optional<int> scattered(const Text& query, const Text& text) {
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

template <typename Text>
std::optional<int> scoreIn(const Text& q, const Text& t) {
    if (q.size() == 0)
        return 0;
    // Every kind of match needs the whole query inside the text; an empty text has no score.
    if (t.size() == 0 || q.size() > t.size())
        return std::nullopt;
    if (sameFrom(t, 0, q))
        return q.size() == t.size() ? 1000 : 900;
    const qsizetype at = find(t, q);
    if (at >= 0) {
        const int base = (at == 0 || isSeparator(t[at - 1])) ? 800 : 700;
        return base - int(std::min<qsizetype>(at, 100));
    }
    return scattered(q, t);
}

std::optional<int> scoreFolded(const FoldedText& q, const FoldedText& t) {
    // Every kind of match finds each character of the query, and so each of its units, in the
    // text: most texts are passed over here without being read.
    if (q.units & ~t.units)
        return std::nullopt;
    if (q.starts.empty() && t.starts.empty())
        return scoreIn(Units(q), Units(t));
    return scoreIn(Characters(q), Characters(t));
}

const FoldedText& agentText(CLIAgent agent) {
    static const auto folded = [] {
        std::vector<FoldedText> out;
        for (CLIAgent a : kAllCLIAgents)
            out.push_back(fold(cliAgentDisplayName(a).value_or(QStringLiteral("Unknown"))));
        return out;
    }();
    return folded[std::size_t(std::find(std::begin(kAllCLIAgents), std::end(kAllCLIAgents), agent) -
                              std::begin(kAllCLIAgents))];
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

Prepared::Entry entryFor(const Workspace& workspace) {
    Prepared::Entry entry;
    entry.texts[0] = fold(workspace.name);
    entry.texts[1] = fold(workspace.projectName);
    if (workspace.branch)  // an absent branch is the empty text, which is never searched
        entry.texts[2] = fold(*workspace.branch);
    entry.texts[3] = fold(workspace.agentHostHostname);
    entry.texts[4] = agentText(workspace.agent());
    entry.texts[5] = fold(workspace.path);
    entry.group = statusGroup(workspace.status);
    return entry;
}

std::optional<int> rankFolded(const FoldedText& q, const Prepared::Entry& entry) {
    std::optional<int> best;
    for (int i = 0; i < 6; ++i) {
        const int penalty = kNativeSearchPenalties[i];
        // A text can add at most 1000 to its penalty: none can beat what is found already.
        if (best && 1000 + penalty <= *best)
            break;
        if (const std::optional<int> s = scoreFolded(q, entry.texts[i])) {
            const int sum = *s + penalty;
            if (!best || sum > *best)
                best = sum;
        }
    }
    return best;
}
}  // namespace

std::optional<int> score(const QString& query, const QString& text) {
    if (query.isEmpty())
        return 0;
    const FoldedText q = fold(query);
    const FoldedText t = fold(text);
    return scoreFolded(q, t);
}

std::optional<int> rank(const QString& query, const Workspace& workspace) {
    if (query.isEmpty())
        return 0;
    const FoldedText q = fold(query);
    return rankFolded(q, entryFor(workspace));
}

QList<Workspace> results(const QString& query, const QList<Workspace>& workspaces) {
    const Prepared prepared(workspaces);
    QList<Workspace> out;
    const std::vector<qsizetype> listed = prepared.order(query);
    out.reserve(qsizetype(listed.size()));
    for (qsizetype at : listed)
        out.append(workspaces[at]);
    return out;
}

Prepared::Prepared(const QList<Workspace>& workspaces) : m_workspaces(workspaces) {
    m_entries.reserve(std::size_t(workspaces.size()));
    std::vector<std::pair<qint64, qsizetype>> byActivity;
    byActivity.reserve(std::size_t(workspaces.size()));
    for (qsizetype i = 0; i < workspaces.size(); ++i) {
        const Workspace& workspace = workspaces[i];
        m_entries.push_back(entryFor(workspace));
        // None counts as the most distant past.
        byActivity.emplace_back(workspace.lastActivity ? workspace.lastActivity->toMSecsSinceEpoch()
                                                       : std::numeric_limits<qint64>::min(),
                                i);
    }
    // The later activity first, then the list's order: the tie-break of every query.
    std::sort(byActivity.begin(), byActivity.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    m_byActivity.reserve(byActivity.size());
    for (const auto& entry : byActivity)
        m_byActivity.push_back(entry.second);
}

std::vector<qsizetype> Prepared::order(const QString& query) const {
    // Ranked in the list's order, then counted into places by rank in the order of the ties
    // (activity, then the list): a stable sort by rank in one pass, as ranks are small integers.
    constexpr int kUnranked = std::numeric_limits<int>::min();
    const QString trimmed = query.trimmed();
    std::vector<int> ranks(m_entries.size(), kUnranked);  // higher first
    if (trimmed.isEmpty()) {
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            ranks[i] = -m_entries[i].group;
    } else {
        const FoldedText q = fold(trimmed);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (const std::optional<int> r = rankFolded(q, m_entries[i]))
                ranks[i] = *r;
        }
    }
    int highest = kUnranked;
    int lowest = std::numeric_limits<int>::max();
    std::size_t listed = 0;
    for (int r : ranks) {
        if (r == kUnranked)
            continue;
        highest = std::max(highest, r);
        lowest = std::min(lowest, r);
        ++listed;
    }
    std::vector<qsizetype> out(listed);
    if (listed == 0)
        return out;
    // next[highest - r]: where the next workspace of rank r goes.
    std::vector<std::size_t> next(std::size_t(highest - lowest) + 2, 0);
    for (int r : ranks) {
        if (r != kUnranked)
            ++next[std::size_t(highest - r) + 1];
    }
    for (std::size_t i = 1; i < next.size(); ++i)
        next[i] += next[i - 1];
    for (qsizetype at : m_byActivity) {
        const int r = ranks[std::size_t(at)];
        if (r != kUnranked)
            out[next[std::size_t(highest - r)]++] = at;
    }
    return out;
}

}  // namespace varnu::NativeSearch
