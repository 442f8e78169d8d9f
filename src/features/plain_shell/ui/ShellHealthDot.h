#pragma once

#include <QWidget>

#include "attach/ShellSession.h"

namespace varnu {

// The shell's heartbeat: a small filled circle whose colour and tooltip say whether the host
// answered the last ping.
class ShellHealthDot final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 6;

    explicit ShellHealthDot(QWidget* parent = nullptr);
    void setHealth(ShellSession::Health health);
    ShellSession::Health health() const { return m_health; }
    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ShellSession::Health m_health = ShellSession::Health::unknown;
};

}  // namespace varnu
