/*
 * Gives each name of a list its place in the system locale's case-sensitive order, doing as little
 * sorting as it can. places() first compares the list with the last one, then tries to find each
 * name in the table kept from the last sort, and only when one is missing has order() build a new
 * table. That table holds the distinct names in one text, an entry and a sort key for each, and a
 * hash index over them.
 */
#include "features/shell/NameCollation.h"

#include <QLocale>
#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

namespace varnu {

NameCollation::NameCollation() = default;

namespace {

std::size_t hashOf(QStringView name) {
    return std::hash<std::u16string_view>()(
        std::u16string_view(name.utf16(), std::size_t(name.size())));
}

// Keeps the upper half of the hash and clears the lower, where a slot stores its entry number plus
// one: 0x1234567800000abc becomes 0x1234567800000000.
quint64 tagOf(std::size_t hash) {
    return quint64(hash) >> 32 << 32;
}

}  // namespace

// Returns the entry's number, or -1. Probing steps to the next slot until it meets an empty one,
// so it ends only because order() leaves at least half the slots free.
qsizetype NameCollation::Table::find(QStringView name, std::size_t hash) const {
    if (slots.empty())
        return -1;
    const std::size_t mask = slots.size() - 1;
    const quint64 tag = tagOf(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const quint64 slot = slots[at];
        if (slot == 0)
            return -1;
        if ((slot & ~quint64(0xffffffff)) != tag)
            continue;
        const quint32 entry = quint32(slot) - 1;
        const Entry& e = entries[entry];
        // Equal tags only suggest a match; the full hash and then the text decide.
        if (e.hash == hash && QStringView(text).sliced(e.start, e.size) == name)
            return qsizetype(entry);
    }
}

void NameCollation::Table::prefetch(std::size_t hash) const {
    if (!slots.empty())
        __builtin_prefetch(slots.data() + (hash & (slots.size() - 1)));
}

// The caller must have sized the slots and found the name absent, as neither is checked here.
qsizetype NameCollation::Table::add(QStringView name, std::size_t hash) {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = hash & mask;
    while (slots[at] != 0)
        at = (at + 1) & mask;
    entries.push_back(Entry{text.size(), name.size(), hash, 0});
    text.append(name);
    // The size after the push is the entry number plus one, so a used slot is never 0, the mark of
    // an empty one.
    slots[at] = tagOf(hash) | quint64(entries.size());
    return qsizetype(entries.size() - 1);
}

// The reference is to m_lastPlaces, which a later call may overwrite. Places give order, not rank:
// after a, b, c are sorted, asking for c, a answers 2, 0 from the table.
const std::vector<qsizetype>& NameCollation::places(const std::vector<QStringView>& names) {
    if (sameAsLast(names))
        return m_lastPlaces;
    std::vector<qsizetype> out(names.size());
    bool known = true;
    for (std::size_t i = 0; i < names.size() && known; ++i) {
        const qsizetype at = m_table.find(names[i], hashOf(names[i]));
        if (at < 0)
            known = false;
        else
            out[i] = m_table.entries[std::size_t(at)].place;
    }
    if (!known)
        order(names, out);
    rememberLast(names, std::move(out));
    return m_lastPlaces;
}

// Compares text, not addresses. The ends matter too: "ab", "c" and "a", "bc" both join to "abc",
// but end at 2, 3 and 1, 3.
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
                                 std::vector<qsizetype> places) {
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
    m_lastPlaces = std::move(places);
}

void NameCollation::order(const std::vector<QStringView>& names, std::vector<qsizetype>& out) {
    // Only this set is kept, so what is remembered never outgrows the list shown; the keys
    // of names seen before are reused.
    Table next;
    qsizetype length = 0;
    for (QStringView name : names)
        length += name.size();
    next.text.reserve(length);
    // A power of two lets a mask replace the modulo, and twice the names keeps free slots: 100
    // names get 256.
    std::size_t room = 16;
    while (room < 2 * names.size())
        room *= 2;
    next.slots.assign(room, 0);
    next.entries.reserve(names.size());
    CollationKeys& keys = next.keys.emplace(QLocale::system().collation(), Qt::CaseSensitive);
    keys.reserve(qsizetype(names.size()));
    std::vector<quint32> entryOf(names.size());
    // A long list's tables outgrow the cache: each name's slots are asked for a few names
    // ahead, so the finds do not wait on memory one after another.
    std::vector<std::size_t> hashes(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        hashes[i] = hashOf(names[i]);
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i + kAhead < names.size()) {
            next.prefetch(hashes[i + kAhead]);
            m_table.prefetch(hashes[i + kAhead]);
        }
        const QStringView name = names[i];
        const std::size_t hash = hashes[i];
        qsizetype at = next.find(name, hash);
        if (at < 0) {
            const qsizetype before = m_table.find(name, hash);
            if (before >= 0)
                keys.appendKey(m_table.keys->key(before));
            else
                keys.append(name);
            // One key was appended just above, so entry and key share a number; the lookups by
            // entry in keys rely on it.
            at = next.add(name, hash);
        }
        entryOf[i] = quint32(at);
    }
    // The keys sort by their bytes, never compared pair by pair: a million names are dealt
    // in passes over the bytes rather than chased through memory a comparison at a time.
    const std::vector<quint32> sorted = keys.order();
    // Places by entry; names the collation finds equal share the first one's place.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::size_t at = std::size_t(sorted[i]);
        const std::size_t previous = i > 0 ? std::size_t(sorted[i - 1]) : 0;
        const bool tie = i > 0 && keys.key(qsizetype(at)) == keys.key(qsizetype(previous));
        // The previous entry already has its place, so ties carry it along: sorted keys a, b, b, c
        // get 0, 1, 1, 3.
        next.entries[at].place = tie ? next.entries[previous].place : qsizetype(i);
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        out[i] = next.entries[entryOf[i]].place;
    // The old table is replaced only now, as its keys were copied from during the loop above.
    m_table = std::move(next);
}

}  // namespace varnu
