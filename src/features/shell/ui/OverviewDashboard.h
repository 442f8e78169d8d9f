#pragma once

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QHash>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "features/shell/NameCollation.h"
#include "features/shell/OverviewModel.h"
#include "state/NavigationData.h"

class QHBoxLayout;
class QLineEdit;

namespace varnu {

class NavigationFeed;
class OverviewTable;
struct Palette;
class ThemedLabel;
class VarnuSearchField;
class VarnuSegment;
class VarnuStatCard;

// The dashboard: every workspace of the organisation with four summary cards, a lens, a
// filter and a table whose rows open the workspace's tab.
class OverviewDashboard : public QWidget {
    Q_OBJECT
public:
    explicit OverviewDashboard(QWidget* parent = nullptr);

    void setData(const NavigationData& data);
    // Shows the feed's data now, then each change of it on a later turn of the event loop,
    // the changes of one turn taken once. The sidebar takes a change in the turn it comes;
    // the dashboard sorts every workspace again, and in a turn of its own neither keeps
    // input waiting for long with ten thousand of them.
    void follow(NavigationFeed& feed);
    void setLens(OverviewModel::Lens lens);
    OverviewModel::Lens lens() const { return m_lens; }
    QLineEdit* filterField() const;
    OverviewTable* table() const { return m_table; }

    OverviewModel model() const;

Q_SIGNALS:
    // A row was pressed: open (or activate) that workspace's tab.
    void workspaceChosen(const QString& workspaceId);
    void newWorkspaceRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    NavigationData m_data;
    bool m_followPending = false;
    OverviewModel::Lens m_lens = OverviewModel::Lens::all;
    std::array<qint64, 4> m_lensCounts{};  // by lens, as of the last refresh
    QDateTime m_now;
    // The table's names in collation order, kept from one refresh to the next: a reload
    // mostly brings the same names back.
    mutable NameCollation m_collation;
    VarnuSearchField* m_search;
    VarnuSegment* m_lenses;
    QHBoxLayout* m_cardsRow;
    QList<VarnuStatCard*> m_cards;
    QList<OverviewModel::StatCard> m_shownCards;
    ThemedLabel* m_subtitle;
    QWidget* m_liveDot;
    OverviewTable* m_table;
};

// The virtualised table of the dashboard.
class OverviewTable : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 58;
    static constexpr int kHeaderHeight = 30;
    static constexpr int kMinWidth = 780;

    explicit OverviewTable(QWidget* parent = nullptr);
    void setRows(QList<OverviewModel::Row> rows, const OverviewModel& model, QString emptyText);
    const QList<OverviewModel::Row>& rows() const { return m_rows; }
    // The rows, leaving none: their room goes to the next refresh's rows.
    QList<OverviewModel::Row> takeRows() { return std::exchange(m_rows, {}); }
    // The row at a point of the viewport, or -1.
    qsizetype rowAt(const QPoint& pos) const;
    // A row's rectangle in viewport coordinates (it may lie outside the viewport).
    QRect rowRect(qsizetype row) const;
    // The note shown while there is no row.
    const QString& emptyText() const { return m_empty; }
    // A press on a row, carried out as a click on it would be.
    void press(qsizetype row);

Q_SIGNALS:
    void rowPressed(const QString& workspaceId);
    // The rows were replaced (every refresh).
    void rowsChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int, int) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    // What a row in view shows, read from its record: a reload brings every record afresh, and
    // the rows in view that look as they did are not painted again.
    struct RowLook {
        QString name;
        QString path;
        QString host;
        std::optional<QString> hostStatus;
        QString mode;
        QString cli;
        std::optional<QString> branch;
        WorkspaceSignal signal;
        bool locked;
        bool operator==(const RowLook&) const = default;
    };
    // The rows in view as they look now, and what they are drawn against.
    struct ShownRows {
        int scroll = -1;
        int width = -1;
        const Palette* palette = nullptr;
        qsizetype first = 0;
        std::vector<RowLook> looks;
        bool operator==(const ShownRows&) const = default;
    };
    ShownRows shownRows() const;
    void updateScroll();

    ShownRows m_shown;
    QList<OverviewModel::Row> m_rows;
    QHash<QString, QString> m_hostStatus;  // host id -> status
    QString m_empty;
    QDateTime m_now;
};

// Gives every OverviewTable its accessible face. The face (OverviewAccessible) reads the table,
// so it is declared above it and defined there; the table's constructor calls this, and only the
// first call installs anything.
void installOverviewAccessible();

}  // namespace varnu
