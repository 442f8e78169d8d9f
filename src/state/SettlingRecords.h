#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

#include "wire/WireWorkspaces.h"

namespace varnu {

// Workspaces whose state changed lately, by id, as they were before the change (see
// NavigationData::settling). Every row of every workspace list asks whether it is one of
// them on every refresh, and almost every answer is no. The records can be indexed by the
// rows of one list: a row of that very list is then answered by its place, without reading
// its id (ten thousand ids are ten thousand reads scattered through memory per list per
// refresh); any other record is looked up by id.
class SettlingRecords {
public:
    bool isEmpty() const { return m_records.isEmpty(); }
    qsizetype size() const { return m_records.size(); }
    bool contains(const QString& id) const { return find(id) != nullptr; }
    // The record held for the workspace with `id`, or none.
    const Workspace* find(const QString& id) const;
    // The record held for `workspace`, or none: by its place when it is a row of the indexed
    // list, else by its id.
    const Workspace* find(const Workspace& workspace) const {
        if (m_records.isEmpty())
            return nullptr;
        if (const qsizetype at = rowOf(workspace); at >= 0)
            return m_rowSettles[std::size_t(at)] ? find(workspace.id) : nullptr;
        return find(workspace.id);
    }
    // Adding a record forgets the index (it no longer says every row that settles).
    void insert(const QString& id, const Workspace& record);
    void remove(const QString& id);
    void clear();
    // Indexes the records by the rows of `rows`: `settles[i]` says whether row i's id is held.
    // The list is kept (shared, not copied), so its rows stay where the index found them.
    void index(const QList<Workspace>& rows, std::vector<bool> settles);
    // The same index for `rows`, a list with the same ids in the same order as the one
    // indexed (a list that places its rows alike); forgotten when the lengths differ.
    void reindex(const QList<Workspace>& rows);
    const QHash<QString, Workspace>& records() const { return m_records; }

private:
    qsizetype rowOf(const Workspace& workspace) const {
        const Workspace* first = m_rows.constData();
        if (m_rowSettles.empty() || &workspace < first || &workspace >= first + m_rows.size())
            return -1;
        return &workspace - first;
    }

    QHash<QString, Workspace> m_records;
    QList<Workspace> m_rows;
    std::vector<bool> m_rowSettles;
};

}  // namespace varnu
