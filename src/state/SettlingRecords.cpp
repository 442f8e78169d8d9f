#include "state/SettlingRecords.h"

#include <utility>

namespace varnu {

const Workspace* SettlingRecords::find(const QString& id) const {
    if (m_records.isEmpty())
        return nullptr;
    const auto found = m_records.constFind(id);
    return found == m_records.constEnd() ? nullptr : &*found;
}

void SettlingRecords::insert(const QString& id, const Workspace& record) {
    m_records.insert(id, record);
    m_rows.clear();
    m_rowSettles.clear();
}

void SettlingRecords::remove(const QString& id) {
    // A row the index marks is looked up by id all the same, so a record gone leaves the
    // index true.
    m_records.remove(id);
}

void SettlingRecords::clear() {
    m_records.clear();
    m_rows.clear();
    m_rowSettles.clear();
}

void SettlingRecords::index(const QList<Workspace>& rows, std::vector<bool> settles) {
    if (settles.size() != std::size_t(rows.size()) || m_records.isEmpty()) {
        m_rows.clear();
        m_rowSettles.clear();
        return;
    }
    m_rows = rows;
    m_rowSettles = std::move(settles);
}

void SettlingRecords::reindex(const QList<Workspace>& rows) {
    if (rows.size() != m_rows.size()) {
        m_rows.clear();
        m_rowSettles.clear();
        return;
    }
    m_rows = rows;
}

}  // namespace varnu
