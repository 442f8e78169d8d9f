#pragma once

#include <QPointer>
#include <QWidget>

namespace varnu {

// The focus ring every focusable control shows: one ring, drawn by the design system around
// whichever widget has keyboard focus, so no control has to paint its own and none is left
// without one. It lives in the focus widget's window, above everything there (sheets too),
// follows the widget as it moves or resizes, is clipped to the part of it that is visible,
// and never takes a click.
//
// A widget that shows focus its own way (the terminal's cursor) opts out with the property
// `kNoRingProperty` set to true; `kRadiusProperty` gives a rounder ring. A pane (a widget of
// at least `kPaneSize`) gets none.
class FocusRing final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kNoRingProperty = "varnuNoFocusRing";
    static constexpr const char* kRadiusProperty = "varnuFocusRingRadius";
    static constexpr qreal kWidth = 2;
    static constexpr int kOutset = 2;
    static constexpr qreal kRadius = 6;
    // From this size on, in both directions, a focused widget is a pane and gets no ring.
    static constexpr QSize kPaneSize{420, 320};

    // Starts following focus for the whole application (once; later calls do nothing).
    static void install();
    // The ring now on screen, if any (for tests and screenshots).
    static FocusRing* current();

    // The widget the ring surrounds: the focus widget, or the control whose focus proxy it is.
    QWidget* target() const { return m_target; }
    static QWidget* ringTarget(QWidget* focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    explicit FocusRing(QWidget* target);
    void follow(QWidget* target);
    void place();
    static bool wantsRing(const QWidget* widget);

    QPointer<QWidget> m_target;
    QRect m_ring;  // the whole ring, in this widget's coordinates
};

}  // namespace varnu
