#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "features/shell/SidebarModel.h"

namespace varnu {

class AttentionPulse;

// The Workspaces / Agents switch: two segments with their counts and attention dots. It
// holds no state of its own: the sidebar passes everything in; pressing a segment asks
// for its mode.
class SidebarTabs : public QWidget {
    Q_OBJECT
public:
    struct State {
        SidebarMode mode = SidebarMode::workspaces;
        int workspaceCount = 0;
        std::optional<int> agentCount;
        bool workspaceAttention = false;
        bool agentAttention = false;
        bool operator==(const State&) const = default;
    };

    // `pulse` times the attention dots.
    explicit SidebarTabs(AttentionPulse& pulse, QWidget* parent = nullptr);
    void setState(const State& state);
    const State& state() const { return m_state; }

    // The label of a segment ("Workspaces 3"); the count only when known.
    static QString segmentText(SidebarMode mode, std::optional<int> count);
    QRect segmentRect(SidebarMode mode) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void modeChosen(varnu::SidebarMode mode);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool event(QEvent*) override;

private:
    QRectF dotRect(SidebarMode mode) const;

    QPointer<AttentionPulse> m_pulse;  // gone once its owner went first
    State m_state;
};

}  // namespace varnu
