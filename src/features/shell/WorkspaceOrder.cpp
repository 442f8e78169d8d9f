#include "features/shell/WorkspaceOrder.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "features/shell/NameCollation.h"
#include "features/shell/WorkspaceRowModel.h"

namespace varnu {
namespace {

// A row's sort key and where the row stands in the given list.
struct Key {
    quint64 key;
    quint32 index;
};

// The sort's working memory, kept on the thread between sorts: a million rows' keys are
// 32 MB, and pages asked afresh on every refresh cost more than the sort itself.
struct Scratch {
    std::vector<Key> keys;
    std::vector<Key> other;
};

Scratch& scratch() {
    thread_local Scratch kept;
    return kept;
}

// Orders keys by `key`, equal keys keeping their order: a pass per eleven bits the largest
// key uses, each counting and then scattering, so sorting ten times the rows costs ten times.
// `other` is spare room of the same size.
void radixSort(std::vector<Key>& keys, std::vector<Key>& other) {
    constexpr int kBits = 11;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    quint64 used = 0;
    for (const Key& k : keys)
        used |= k.key;
    other.resize(keys.size());
    std::vector<std::size_t> at(kBuckets);
    for (int shift = 0; shift < 64 && (used >> shift) != 0; shift += kBits) {
        std::fill(at.begin(), at.end(), 0);
        for (const Key& k : keys)
            ++at[(k.key >> shift) & (kBuckets - 1)];
        std::size_t start = 0;
        for (std::size_t& slot : at)
            start += std::exchange(slot, start);
        for (const Key& k : keys)
            other[at[(k.key >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(other);
    }
}

}  // namespace

int WorkspaceOrder::rank(WorkspaceSignal signal) {
    switch (signal) {
        case WorkspaceSignal::Attention:
            return 0;
        case WorkspaceSignal::Failed:
            return 2;
        case WorkspaceSignal::Live:
        case WorkspaceSignal::Still:
        case WorkspaceSignal::Ended:
            return 1;
    }
    return 1;
}

const Workspace& WorkspaceOrder::placement(const Workspace& workspace) const {
    if (settling) {
        if (const Workspace* held = settling->find(workspace))
            return *held;
    }
    return workspace;
}

std::vector<quint32> WorkspaceOrder::permutation(const QList<const Workspace*>& rows) const {
    std::vector<QStringView> names;
    std::vector<WorkspaceSignal> signals;
    names.reserve(std::size_t(rows.size()));
    signals.reserve(std::size_t(rows.size()));
    for (const Workspace* w : std::as_const(rows)) {
        names.push_back(w->displayNameView());
        signals.push_back(WorkspaceRowModel::signal(*w, now));
    }
    std::vector<quint32> order;
    permutation(rows, names, signals, order);
    return order;
}

void WorkspaceOrder::permutation(const QList<const Workspace*>& rows,
                                 const std::vector<QStringView>& names,
                                 const std::vector<WorkspaceSignal>& signals,
                                 std::vector<quint32>& order) const {
    order.clear();
    if (rows.isEmpty())
        return;
    // The names' places come from the collation, which remembers them between refreshes, so
    // the rows sort on two integers and a reload of the same names collates nothing.
    std::optional<NameCollation> once;
    const std::vector<qsizetype>& places = (collation ? *collation : once.emplace()).places(names);
    // Sorted on (rank, place), equal keys keeping the given order: each row becomes one
    // packed key and its index, side by side in one array, sorted by a stable radix sort, so
    // the sort's cost grows with the rows alone and never touches a record.
    // A key is rank * span + place: as small as the list allows, so few passes cover it.
    const quint64 span = quint64(*std::max_element(places.begin(), places.end())) + 1;
    Scratch& room = scratch();
    std::vector<Key>& keys = room.keys;
    keys.resize(std::size_t(rows.size()));
    const bool anySettling = settling && !settling->isEmpty();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int placed = rank(anySettling ? WorkspaceRowModel::signal(placement(*rows[i]), now)
                                            : signals[std::size_t(i)]);
        keys[std::size_t(i)] = {quint64(placed) * span + quint64(places[std::size_t(i)]),
                                quint32(i)};
    }
    radixSort(keys, room.other);
    order.reserve(keys.size());
    for (const Key& k : keys)
        order.push_back(k.index);
}

QList<const Workspace*> WorkspaceOrder::sorted(const QList<const Workspace*>& rows) const {
    QList<const Workspace*> out;
    out.reserve(rows.size());
    for (quint32 i : permutation(rows))
        out << rows[i];
    return out;
}

}  // namespace varnu
