#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "wire/WireWorkspaces.h"

namespace varnu {

// Quick open's matching and order. A query is matched against six texts of a workspace, in
// falling importance (name, project, branch, host, coding agent, path); each text scores
// by the kind of match (equal 1000, prefix 900, a substring at a word start 700-800, a
// substring elsewhere 600-700, the letters in order 100-500) plus its penalty, and the
// best sum is the workspace's rank. The steps are far enough apart that a weaker match
// on the name can still beat a better one on a less important text. Case is ignored and
// characters are what a person sees (grapheme clusters, canonically composed).
namespace NativeSearch {

// The score of one text, none when it does not match. An empty query scores 0 everywhere.
std::optional<int> score(const QString& query, const QString& text);
// The workspace's rank, none when no text matches; 0 for an empty query.
std::optional<int> rank(const QString& query, const Workspace& workspace);
// What the panel lists for a query as typed: with a query (trimmed), the ranked
// workspaces, best first, then the most recently active; without one, every workspace,
// those that need the person first. Ties keep the list's order.
QList<Workspace> results(const QString& query, const QList<Workspace>& workspaces);

// A text lowercased and composed, with where each person-visible character starts (and,
// last, where the text ends); `starts` is empty when every unit is a character of its own,
// as in almost every name and path. `units` has a bit for each unit the text holds (several
// units share a bit): a text lacking a unit of the query cannot match it in any way.
struct FoldedText {
    QString text;
    std::vector<qsizetype> starts;
    quint64 units = 0;
};

// A list of workspaces with their searched texts folded once, so that a keystroke only
// compares: folding every text of ten thousand workspaces again on each key cost more than
// a frame. `order` lists exactly what `results` does, as places in `workspaces()`.
class Prepared {
public:
    Prepared() = default;
    explicit Prepared(const QList<Workspace>& workspaces);

    const QList<Workspace>& workspaces() const { return m_workspaces; }
    std::vector<qsizetype> order(const QString& query) const;

    // One workspace's texts in the order they are searched, and its status group.
    struct Entry {
        FoldedText texts[6];
        int group = 0;
    };

private:
    QList<Workspace> m_workspaces;
    std::vector<Entry> m_entries;
    // Places in the list, the most recently active first, then in the list's order.
    std::vector<qsizetype> m_byActivity;
};

}  // namespace NativeSearch

}  // namespace varnu
