#pragma once

#include <QWidget>

namespace varnu {

// Two soft radial glows (a cool one above the top edge, a warm one near the top-right
// corner) laid over a page's background. It never takes a click: everything passes through.
class AtmosphereGlow : public QWidget {
    Q_OBJECT
public:
    explicit AtmosphereGlow(QWidget* parent = nullptr);

    static void paint(QPainter& p, const QRectF& rect, bool isDark);
    // The page's background `ground` with the glows over it, in one.
    static void paintOn(QPainter& p, const QRectF& rect, bool isDark, const QColor& ground);
    // For tests: the pixels of the pictures kept for the sizes and looks painted last.
    static qint64 keptPixels();

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace varnu
