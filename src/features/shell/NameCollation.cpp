#include "features/shell/NameCollation.h"

#include <QLocale>
#include <algorithm>

namespace varnu {

NameCollation::NameCollation() : m_collator(QLocale::system()) {}

std::vector<qsizetype> NameCollation::places(const std::vector<QStringView>& names) {
    if (sameAsLast(names))
        return m_lastPlaces;
    std::vector<qsizetype> out(names.size());
    for (int pass = 0; pass < 2; ++pass) {
        bool known = true;
        for (std::size_t i = 0; i < names.size() && known; ++i) {
            const auto it = m_known.find(names[i]);
            if (it == m_known.end())
                known = false;
            else
                out[i] = it->second.place;
        }
        if (known)
            break;
        order(names);  // the second pass finds every name
    }
    rememberLast(names, out);
    return out;
}

bool NameCollation::sameAsLast(const std::vector<QStringView>& names) const {
    if (names.size() != m_lastEnds.size())
        return false;
    const QStringView text(m_lastText);
    qsizetype start = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const qsizetype end = m_lastEnds[i];
        if (text.sliced(start, end - start) != names[i])
            return false;
        start = end;
    }
    return true;
}

void NameCollation::rememberLast(const std::vector<QStringView>& names,
                                 const std::vector<qsizetype>& places) {
    qsizetype length = 0;
    for (QStringView name : names)
        length += name.size();
    m_lastText.clear();
    m_lastText.reserve(length);
    m_lastEnds.clear();
    m_lastEnds.reserve(names.size());
    for (QStringView name : names) {
        m_lastText.append(name);
        m_lastEnds.push_back(m_lastText.size());
    }
    m_lastPlaces = places;
}

void NameCollation::order(const std::vector<QStringView>& names) {
    // Only this set is kept, so what is remembered never outgrows the list shown; the keys
    // of names seen before are reused.
    QList<QString> kept;
    std::vector<QCollatorSortKey> keys;
    std::unordered_map<QStringView, Known, StringViewHash> known;
    for (QStringView name : names) {
        if (known.contains(name))
            continue;
        QString copy = name.toString();
        const auto before = m_known.find(name);
        keys.push_back(before != m_known.end() ? m_keys[std::size_t(before->second.key)]
                                               : m_collator.sortKey(copy));
        kept << std::move(copy);
        known.emplace(QStringView(kept.constLast()), Known{0, qsizetype(keys.size() - 1)});
    }
    std::vector<qsizetype> sorted(keys.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = qsizetype(i);
    std::sort(sorted.begin(), sorted.end(), [&keys](qsizetype a, qsizetype b) {
        return keys[std::size_t(a)].compare(keys[std::size_t(b)]) < 0;
    });
    // Places by key index; names the collation finds equal share the first one's place.
    std::vector<qsizetype> place(keys.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::size_t at = std::size_t(sorted[i]);
        const std::size_t previous = i > 0 ? std::size_t(sorted[i - 1]) : 0;
        const bool tie = i > 0 && keys[at].compare(keys[previous]) == 0;
        place[at] = tie ? place[previous] : qsizetype(i);
    }
    for (auto& [name, entry] : known)
        entry.place = place[std::size_t(entry.key)];
    m_known = std::move(known);
    m_keys = std::move(keys);
    m_names = std::move(kept);
}

}  // namespace varnu
