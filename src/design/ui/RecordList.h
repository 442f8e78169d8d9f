#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "design/ui/PaintedList.h"

namespace varnu {

// A painted list whose rows show a model's records, each known by a key (its id). Following
// the model keeps the rows while the records are the same ones in the same order, and then
// measures and paints again only the rows whose record (or a mark on it) changed; other
// records, or another order, make every row anew and lay the list out again.
template <class Row>
class RecordList : public PaintedList {
public:
    using PaintedList::PaintedList;

    // The row showing the record of this key, or -1.
    int indexOf(const QString& key) const {
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == key)
                return int(i);
        }
        return -1;
    }

protected:
    int rowCount() const override { return int(m_rows.size()); }

    // Shows `records`: `keyOf(record)` is a record's key, `make(record)` a new row for it, and
    // `refresh(row, record, index)` brings a kept row up to date, answering whether it changed.
    // `relayout` lays the list out again even for the same records (a change every row's
    // height depends on). Answers whether the rows were kept.
    template <class Records, class KeyOf, class Make, class Refresh>
    bool followRecords(const Records& records, KeyOf keyOf, Make make, Refresh refresh,
                       bool relayout = false) {
        bool same = !relayout && std::size_t(records.size()) == m_rows.size();
        for (std::size_t i = 0; same && i < m_rows.size(); ++i)
            same = keyOf(records[i]) == m_keys[i];
        if (!same) {
            m_rows.clear();
            m_keys.clear();
            m_rows.reserve(std::size_t(records.size()));
            m_keys.reserve(std::size_t(records.size()));
            for (const auto& record : records) {
                m_rows.push_back(make(record));
                m_keys.push_back(keyOf(record));
            }
            resetRows();
            return false;
        }
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (refresh(m_rows[i], records[i], int(i)))
                rowChanged(int(i));
        }
        return true;
    }

    // `followRecords` for rows that are their records: a kept row is replaced where its record
    // changed or `markMoved(record)` says a mark the list shows on it (busy, say) moved.
    template <class KeyOf, class MarkMoved>
    bool followRecordRows(const std::vector<Row>& records, KeyOf keyOf, MarkMoved markMoved,
                          bool relayout = false) {
        return followRecords(
            records, keyOf, [](const Row& record) { return record; },
            [&markMoved](Row& row, const Row& record, int) {
                if (row == record && !markMoved(record))
                    return false;
                row = record;
                return true;
            },
            relayout);
    }

    // Mutable: a row keeps the texts painting lays out for it.
    mutable std::vector<Row> m_rows;

private:
    std::vector<QString> m_keys;
};

}  // namespace varnu
