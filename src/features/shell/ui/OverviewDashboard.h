#pragma once

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QWidget>

#include "features/shell/OverviewModel.h"
#include "state/NavigationData.h"

class QHBoxLayout;
class QLineEdit;

namespace varnu {

class OverviewTable;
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
    void setLens(OverviewModel::Lens lens);
    OverviewModel::Lens lens() const { return lens_; }
    QLineEdit* filterField() const;
    OverviewTable* table() const { return table_; }

    OverviewModel model() const;

Q_SIGNALS:
    // A row was pressed: open (or activate) that workspace's tab.
    void workspaceChosen(const QString& workspaceId);
    void newWorkspaceRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    NavigationData data_;
    OverviewModel::Lens lens_ = OverviewModel::Lens::all;
    QDateTime now_;
    VarnuSearchField* search_;
    VarnuSegment* lenses_;
    QHBoxLayout* cardsRow_;
    QList<VarnuStatCard*> cards_;
    QList<OverviewModel::StatCard> shownCards_;
    ThemedLabel* subtitle_;
    QWidget* liveDot_;
    OverviewTable* table_;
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
    const QList<OverviewModel::Row>& rows() const { return rows_; }
    // The row at a point of the viewport, or -1.
    qsizetype rowAt(const QPoint& pos) const;
    // A row's rectangle in viewport coordinates (it may lie outside the viewport).
    QRect rowRect(qsizetype row) const;
    // The note shown while there is no row.
    const QString& emptyText() const { return empty_; }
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
    void updateScroll();

    QList<OverviewModel::Row> rows_;
    QList<std::optional<QString>> hostStatus_;
    QString empty_;
    QDateTime now_;
};

}  // namespace varnu
