#pragma once

#include "design/ui/KitDot.h"

namespace varnu {

// A 6 x 6 pt dot in a colour the caller picks (it does not follow the theme by itself).
class BillingDot : public KitDot {
    Q_OBJECT
public:
    explicit BillingDot(const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return QSize(6, 6); }

private:
    QColor m_color;
};

}  // namespace varnu
