#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <vector>

#include "design/WorkspaceSignal.h"
#include "state/SettlingRecords.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class NameCollation;

// The one order every list of workspaces follows, the sidebar's groups and the dashboard's
// table alike: lower signal rank first (needs you, then the rest, failed last), then the
// display name in the system locale's collation, equal names keeping the given order.
// A workspace whose state changed lately is ranked by the record it had before (`settling`,
// see NavigationData), so it keeps its place until the list settles.
struct WorkspaceOrder {
    // Needs you 0; live, still and ended 1; failed 2.
    static int rank(WorkspaceSignal signal);

    const SettlingRecords* settling = nullptr;
    QDateTime now;
    // Where the names stand, remembered between calls; none: collated afresh.
    NameCollation* collation = nullptr;

    // The record that decides where `workspace` stands: its record from before a recent
    // change while that change settles, else itself.
    const Workspace& placement(const Workspace& workspace) const;
    // The indexes of `rows` in the order.
    std::vector<quint32> permutation(const QList<const Workspace*>& rows) const;
    // The same, for rows whose display names (`Workspace::displayNameView`) and signals at
    // `now` the caller has read already: a row's record is read again only while it settles.
    // A million records are a walk through memory each time they are read. The order is
    // written into `order`, whose room a caller can keep from one refresh to the next.
    void permutation(const QList<const Workspace*>& rows, const std::vector<QStringView>& names,
                     const std::vector<WorkspaceSignal>& signals,
                     std::vector<quint32>& order) const;
    // `rows` in the order.
    QList<const Workspace*> sorted(const QList<const Workspace*>& rows) const;
};

}  // namespace varnu
