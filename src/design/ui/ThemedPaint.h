#pragma once

#include <QPainter>
#include <QWidget>
#include <utility>

#include "design/ui/Themed.h"

namespace varnu {

// A widget of `Base` that draws itself in the theme's colours: it repaints when the theme
// changes, and `paint` is handed an antialiased painter on it and the palette in force.
template <typename Base = QWidget>
class ThemedPaint : public Base {
public:
    template <typename... Args>
    explicit ThemedPaint(Args&&... args) : Base(std::forward<Args>(args)...) {
        followTheme(this);
    }

protected:
    virtual void paint(QPainter& p, const Palette& pal) = 0;

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p, currentPalette());
    }
};

}  // namespace varnu
