#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

#include "platform/CollationKeys.h"

namespace varnu {

// Places names in the system locale's collation (the locale's collator's order, through
// the byte keys of CollationKeys) and remembers where each name of the last set it ordered
// stands. A list seen again,
// or any part of it (one lens, one filter), is then placed with one lookup per name and no
// collation at all; only a set with a name not seen before is collated, and then only its new
// names are turned into keys.
class NameCollation {
public:
    NameCollation();
    NameCollation(const NameCollation&) = delete;
    NameCollation& operator=(const NameCollation&) = delete;

    // The place of each name: a lower place sorts first, names the collation finds equal
    // share one. Names may repeat; the views need to live only during the call. The answer
    // stands until the next call.
    const std::vector<qsizetype>& places(const std::vector<QStringView>& names);

private:
    // The names of the last ordered set, each once: their text end to end in one string, a
    // record and a key for each, found by name through a table of open addresses. A million
    // names are a few flat arrays, not a million allocations to make, chase and free.
    struct Table {
        struct Entry {
            qsizetype start = 0;
            qsizetype size = 0;
            std::size_t hash = 0;
            qsizetype place = 0;
        };
        QString text;
        std::vector<Entry> entries;
        // By entry; none until the first set is ordered, so a collation made at start opens
        // no locale's collator before a list needs one.
        std::optional<CollationKeys> keys;
        // By hash, 0 when free: entry + 1 in the low half, the hash's high half above it, so a
        // probe passes other names without reading their entries. A power of two long.
        std::vector<quint64> slots;

        // The entry of the name, or -1.
        qsizetype find(QStringView name, std::size_t hash) const;
        // Asks memory for the slot a find of `hash` starts at, ahead of the find.
        void prefetch(std::size_t hash) const;
        // Adds a name not in the table yet; the table has room for it.
        qsizetype add(QStringView name, std::size_t hash);
    };
    // Orders `names` and gives each its place in `out`.
    void order(const std::vector<QStringView>& names, std::vector<qsizetype>& out);
    // Whether `names` are the names of the last call, in the same order.
    bool sameAsLast(const std::vector<QStringView>& names) const;
    void rememberLast(const std::vector<QStringView>& names, std::vector<qsizetype> places);

    Table m_table;
    // The last call's names end to end, where each ends, and their places: a list handed
    // over again in the same order (every refresh of an unchanged list, most reloads) is
    // checked in one walk through memory, never a lookup a name.
    QString m_lastText;
    std::vector<qsizetype> m_lastEnds;
    std::vector<qsizetype> m_lastPlaces;
};

}  // namespace varnu
