#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "design/WorkspaceSignal.h"
#include "state/HostList.h"
#include "state/SettlingRecords.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class NameCollation;

// The dashboard's derived values: lenses, counts, summary cards and the sorted, filtered
// table rows, all computed from the app's lists at one instant.
struct OverviewModel {
    enum class Lens { all, attention, live, ended };
    static QList<Lens> lenses() { return {Lens::all, Lens::attention, Lens::live, Lens::ended}; }
    static QString lensLabel(Lens lens);

    struct Row {
        const Workspace* workspace = nullptr;
        WorkspaceSignal signal = WorkspaceSignal::Ended;
    };

    struct StatCard {
        QString label;
        QString value;
        std::optional<QString> of;
        QString sub;
        bool showDot = false;
        bool hero = false;
        bool operator==(const StatCard&) const = default;
    };

    // The sizes of the live, quiet, sealed and attention sets.
    struct Tally {
        qsizetype live = 0, quiet = 0, sealed = 0, attention = 0;
    };

    const QList<Workspace>* workspaces = nullptr;
    const HostList* hosts = nullptr;
    bool hasLoadedWorkspaces = false;
    QDateTime now;
    // The tally, counted once on first use: a model is a view of lists that do not change
    // under it, and the lenses, cards and dot all read it.
    mutable std::optional<Tally> tallied = std::nullopt;
    // Where the names stand in the locale's collation, remembered between refreshes; none:
    // each call collates afresh.
    NameCollation* collation = nullptr;
    // Workspaces whose state changed lately, as they were before: their rows keep their
    // places until the list settles (see NavigationData::settling).
    const SettlingRecords* settling = nullptr;

    const Tally& tally() const;

    QList<const Workspace*> live() const;
    QList<const Workspace*> attention() const;
    QList<const Workspace*> quiet() const;
    QList<const Workspace*> sealed() const;
    std::optional<int> onlineCount() const;
    std::optional<int> totalHosts() const;

    // `reuse`: a list of rows the caller no longer needs, whose room the new rows take.
    QList<Row> rows(Lens lens, const QString& filter, QList<Row> reuse = {}) const;
    int count(Lens lens) const;
    QList<StatCard> statCards() const;
    QString panelSubtitle(qsizetype rowCount) const;
    // The text across an empty table.
    QString emptyTable() const;

    // The status of the workspace's host, for the host dot; none when no host has its id.
    std::optional<QString> hostStatus(const Workspace& workspace) const;

    static int rank(WorkspaceSignal signal);
};

}  // namespace varnu
