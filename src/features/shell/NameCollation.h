#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QList>
#include <QString>
#include <QStringView>
#include <unordered_map>
#include <vector>

#include "platform/StringViewHash.h"

namespace varnu {

// Places names in the system locale's collation (the order QString::localeAwareCompare
// gives) and remembers where each name of the last set it ordered stands. A list seen again,
// or any part of it (one lens, one filter), is then placed with one lookup per name and no
// collation at all; only a set with a name not seen before is collated, and then only its new
// names are turned into keys.
class NameCollation {
public:
    NameCollation();
    NameCollation(const NameCollation&) = delete;
    NameCollation& operator=(const NameCollation&) = delete;

    // The place of each name: a lower place sorts first, names the collation finds equal
    // share one. Names may repeat; the views need to live only during the call.
    std::vector<qsizetype> places(const std::vector<QStringView>& names);

private:
    struct Known {
        qsizetype place;
        qsizetype key;  // index into m_keys
    };
    void order(const std::vector<QStringView>& names);
    // Whether `names` are the names of the last call, in the same order.
    bool sameAsLast(const std::vector<QStringView>& names) const;
    void rememberLast(const std::vector<QStringView>& names, const std::vector<qsizetype>& places);

    QCollator m_collator;
    // The names of the last ordered set; the map's views point into these strings.
    QList<QString> m_names;
    std::vector<QCollatorSortKey> m_keys;
    std::unordered_map<QStringView, Known, StringViewHash> m_known;
    // The last call's names end to end, where each ends, and their places: a list handed
    // over again in the same order (every refresh of an unchanged list, most reloads) is
    // checked in one walk through memory, never a lookup a name.
    QString m_lastText;
    std::vector<qsizetype> m_lastEnds;
    std::vector<qsizetype> m_lastPlaces;
};

}  // namespace varnu
