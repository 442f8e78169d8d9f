#pragma once

#include <QWidget>

#include "design/Palette.h"

namespace varnu {

// The coloured bar at the leading edge of a banner or a notice: 2 pt wide, as tall as the
// row it stands in, filled with a palette role that follows the theme.
class ToneStrip final : public QWidget {
    Q_OBJECT
public:
    explicit ToneStrip(Role role, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Role m_role;
};

}  // namespace varnu
