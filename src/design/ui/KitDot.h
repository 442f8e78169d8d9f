#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace varnu {

struct Palette;

// The page kits' filled circle, `side` points across, in a colour picked from the palette in
// force each time it is drawn.
class KitDot : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor(const Palette&)>;

    KitDot(Colour colour, int side, QWidget* parent = nullptr);
    void setColour(Colour colour);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Colour m_colour;
};

}  // namespace varnu
