#pragma once

#include <QWidget>

#include "design/Palette.h"

namespace varnu {

// A 1 pt rule in a palette role (bgLine unless told), as long as it is given: a divider
// across (horizontal) or a separator between columns (vertical).
class BillingHairline : public QWidget {
    Q_OBJECT
public:
    explicit BillingHairline(QWidget* parent = nullptr);
    explicit BillingHairline(Qt::Orientation orientation, Role role = Role::BgLine,
                             QWidget* parent = nullptr);

    Role role() const { return m_role; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Role m_role;
};

}  // namespace varnu
