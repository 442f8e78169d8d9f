#pragma once

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace varnu {

class ThemedLabel;
class UploadCoordinator;
class UploadRow;
class UploadTextButton;

// The card under the workspace's panes, at their trailing edge, that lists the uploads of one
// workspace: one row per file with its status, a progress bar while bytes move, and a
// control to cancel, retry or dismiss it. Hidden while the queue has no rows; its height
// follows its rows, up to a scrolling list.
//
// Each row stays the same widget for as long as its upload is listed and is updated in place
// as the upload moves on, many times a second while bytes move: a button held down, the
// keyboard focus and what assistive technology holds of a row all outlive the updates.
class UploadTray final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 320;
    static constexpr int kInset = 12;  // from the pane's edges; room for the shadow
    static constexpr int kListMaxHeight = 208;

    explicit UploadTray(UploadCoordinator& coordinator, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void scheduleRefresh();
    void refresh();
    // Lays the rows out anew, in this order, when it is not the order shown.
    void arrange(std::vector<UploadRow*> order);
    // Scrolls the list to the row being sent when another one starts.
    void revealCurrent();

    QPointer<UploadCoordinator> m_coordinator;
    ThemedLabel* m_title;
    UploadTextButton* m_clear;
    QWidget* m_rule;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QHash<QUuid, UploadRow*> m_rowOf;
    std::vector<UploadRow*> m_order;  // as laid out
    std::optional<QUuid> m_revealed;  // the upload being sent when the list last followed it
    bool m_pending = false;
};

}  // namespace varnu
