#pragma once

#include <QFrame>
#include <functional>
#include <optional>
#include <vector>

#include "features/session_controls/SessionCommandTarget.h"
#include "features/session_controls/WorkspaceActionsModel.h"

#include <qcoro/qcorotask.h>

namespace varnu {

class Clock;

// The small popover a workspace's actions button opens: rename, the notification switch,
// refresh viewport (on a live page), the session commands in their groups and "Report a
// problem". It decides nothing itself: availability and running a command belong to the
// controls model. A click on a row closes the popover and then does the row's work; the
// notification switch flips in place. The popover follows the controls model while open
// (command rows disable while a command runs), recolours with the theme, and deletes
// itself when closed.
//
// Keyboard: Up/Down move the highlight over the enabled rows, Return or Space activates
// the highlighted row, Escape closes.
class WorkspaceActionsMenu final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 250;

    // `onRefreshViewport` and `onReportProblem` may be empty; their rows are then left
    // out. The refresh row also needs `isLive`. Availability is judged at `clock`'s time.
    WorkspaceActionsMenu(SessionCommandTarget target, bool isLive,
                         std::function<void()> onRefreshViewport,
                         std::function<void()> onReportProblem, QWidget* parent, Clock& clock);
    ~WorkspaceActionsMenu() override;

    // Shows the popover under `anchorGlobal` (global coordinates), left edges aligned, or
    // over it when there is no room below; kept inside the anchor's window when it fits
    // there, else on its screen.
    void popUpBelow(const QRect& anchorGlobal);

    // The rows as they stand now (dividers included), for tests and accessibility checks.
    const std::vector<WorkspaceActionRow>& rows() const { return m_rows; }

    // Activates the row at `index` as a click would.
    void activate(int index);

    // The same workspace as loaded again (new status, host, name): the rows show it at once.
    // The set of rows stays as it was built.
    void setTarget(SessionCommandTarget target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void build();
    void refresh();
    void moveHighlight(int step);
    void setHighlight(int index);
    QCoro::Task<> watchSwitch();

    SessionCommandTarget m_target;
    WorkspaceActionsExtras m_extras;
    std::function<void()> m_onRefreshViewport;
    std::function<void()> m_onReportProblem;
    Clock& m_clock;
    std::vector<WorkspaceActionRow> m_rows;
    std::vector<QWidget*> m_views;  // one per row, dividers included
    int m_highlight = -1;
    std::optional<QRect> m_anchor;
    bool m_watchingSwitch = false;
};

}  // namespace varnu
