#include "features/shell/WorkspaceOrder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "features/shell/NameCollation.h"
#include "features/shell/WorkspaceRowModel.h"

namespace varnu {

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
    if (settling && !settling->isEmpty()) {
        const auto found = settling->constFind(workspace.id);
        if (found != settling->constEnd())
            return *found;
    }
    return workspace;
}

std::vector<quint32> WorkspaceOrder::permutation(const QList<const Workspace*>& rows) const {
    // The names' places come from the collation, which remembers them between refreshes, so
    // the rows sort on two integers and a reload of the same names collates nothing.
    std::vector<QStringView> names;
    names.reserve(std::size_t(rows.size()));
    for (const Workspace* w : std::as_const(rows))
        names.push_back(w->displayNameView());
    std::optional<NameCollation> once;
    const std::vector<qsizetype> places = (collation ? *collation : once.emplace()).places(names);
    // Sorted on (rank, place), equal keys keeping the given order: each row becomes one
    // packed key and its index, side by side in one array, so the sort walks contiguous
    // memory however many rows there are, and never touches a record.
    struct Key {
        quint64 key;
        quint32 index;
        bool operator<(const Key& o) const { return key != o.key ? key < o.key : index < o.index; }
    };
    std::vector<Key> keys(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int placed = rank(WorkspaceRowModel::signal(placement(*rows[i]), now));
        keys[std::size_t(i)] = {
            (quint64(placed) << 48) | quint64(places[std::size_t(i)] & 0xFFFF'FFFF'FFFF),
            quint32(i)};
    }
    std::sort(keys.begin(), keys.end());
    std::vector<quint32> order;
    order.reserve(keys.size());
    for (const Key& k : keys)
        order.push_back(k.index);
    return order;
}

QList<const Workspace*> WorkspaceOrder::sorted(const QList<const Workspace*>& rows) const {
    QList<const Workspace*> out;
    out.reserve(rows.size());
    for (quint32 i : permutation(rows))
        out << rows[i];
    return out;
}

}  // namespace varnu
