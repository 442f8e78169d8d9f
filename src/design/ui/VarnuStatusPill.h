#pragma once

#include <QWidget>

#include "design/WorkspaceSignal.h"

namespace varnu {

// A capsule with a dot and the signal's label ("needs you", "failed", "live", "quiet",
// "ended") in the signal's colour.
class VarnuStatusPill : public QWidget {
    Q_OBJECT
public:
    explicit VarnuStatusPill(WorkspaceSignal signal, QWidget* parent = nullptr);

    void setSignal(WorkspaceSignal signal);
    WorkspaceSignal signal() const { return m_signal; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    WorkspaceSignal m_signal;
};

}  // namespace varnu
