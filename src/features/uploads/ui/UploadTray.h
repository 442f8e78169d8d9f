#pragma once

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace varnu {

class ThemedLabel;
class UploadCoordinator;
class UploadTextButton;

// The card under the workspace's panes, at their trailing edge, that lists the uploads of one
// workspace: one row per file with its status, a progress bar while bytes move, and a
// control to cancel, retry or dismiss it. Hidden while the queue has no rows; its height
// follows its rows, up to a scrolling list.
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
    QWidget* makeRow(int index);

    QPointer<UploadCoordinator> m_coordinator;
    ThemedLabel* m_title;
    UploadTextButton* m_clear;
    QWidget* m_rule;
    QScrollArea* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    bool m_pending = false;
};

}  // namespace varnu
