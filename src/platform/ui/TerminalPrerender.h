#pragma once

#include <QImage>
#include <QRect>
#include <QTimer>
#include <functional>

class QPainter;

namespace varnu {

// A frame of the terminal drawn a band of rows per turn into an image of the view, then shown
// in one piece: a whole screen of new output costs more to draw than a turn's share (a few
// milliseconds of a busy machine), and drawn in one paint it held the UI thread for all of it.
// Shown as drawn, the bands would show half a frame; drawn ahead into the image, the person
// sees the frame at once, whole. The emulator is held while the bands are drawn, so every band
// reads the same screen.
// The image is the size of the view (megabytes): a view that streams output draws frame after
// frame into the same one, and it is let go once no frame has been drawn ahead for a moment,
// so a quiet or hidden terminal holds none.
class TerminalPrerender {
public:
    // How long the image waits for the next frame after the last one is shown.
    static constexpr int kKeepImageMs = 500;

    TerminalPrerender();

    // Starts a frame of the rows [firstRow, lastRow] within `area` (the view's rectangle they
    // cover, background included), on an image the size of the view.
    void begin(QSize viewSize, qreal dpr, int dpiX, int dpiY, QRect area, int firstRow,
               int lastRow);
    // Draws rows while the turn's share lasts (one at least); true once all are drawn. `start`
    // readies each painter (`fill` the first: the area's background then), `row` draws one row.
    bool drawSome(const std::function<void(QPainter&, bool fill)>& start,
                  const std::function<void(QPainter&, int)>& row);
    bool drawing() const { return m_state == State::drawing; }
    bool ready() const { return m_state == State::ready; }
    QRect area() const { return m_area; }
    // Shows the drawn frame where it covers `rect` of a view of `viewSize`; false (and nothing
    // painted) when it does not: the caller paints the rect itself. Either way the frame is over.
    bool show(QPainter& p, QRect rect, QSize viewSize);
    void drop();
    // Drops the frame and lets the image go at once (the view is hidden).
    void release();
    bool holdsImage() const { return !m_image.isNull(); }

private:
    enum class State { none, drawing, ready };
    QImage m_image;
    QRect m_area;
    int m_next = 0;
    int m_last = -1;
    bool m_filled = false;
    State m_state = State::none;
    QTimer m_keepImage;  // lets the image go when it runs out
};

}  // namespace varnu
