#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace varnu {

// The one way a sheet or an alert is shown: an overlay over the whole content of the window
// it belongs to, a dimmed backdrop that takes every click (a click on it runs `onCancel`, as
// Escape does), and the card centred on it. It is
// a child of that window, never a window of its own, so it needs no window manager and
// cannot be left floating when its window moves or goes.
//
// While it is up, focus stays inside the card: Tab and Backtab cycle through the card's
// controls, and focus that reaches the window beneath (a click that got through, a
// programmatic setFocus) is brought back. Escape runs `onCancel` unless the card took the
// key itself. A sheet that must stay (its work under way) refuses in `onCancel`. The host
// never takes itself down: whoever presents it deletes it (which
// hands focus back to where it was before the sheet came up).
class SheetHost final : public QWidget {
    Q_OBJECT
public:
    using OnCancel = std::function<void()>;

    // Shows `card` over `over`'s window. The host takes ownership of the card.
    SheetHost(QWidget* over, QWidget* card, OnCancel onCancel);
    ~SheetHost() override;

    QWidget* card() const { return m_card; }

    // Room the card keeps from the window's edges when the window is small.
    static constexpr int kMargin = 24;
    static constexpr qreal kBackdropAlpha = 0.38;
    static constexpr qreal kCardRadius = 12;

    // The card's rectangle centred in `area`, no larger than it allows.
    static QRect cardRect(const QRect& area, QSize hint, QSize minimum);

    // Takes `host` down, also from inside a handler of its own card: hidden now, deleted
    // once the handler has returned (the card may hold the button whose press led here).
    // `host` is cleared first, so nothing reaches it on the way down.
    static void takeDown(QPointer<SheetHost>& host);

    // Where Tab (`next`) or Backtab moves the focus inside `card`: along the card's own tab
    // order, wrapping at either end, from its first (or last) control when the focus is
    // elsewhere. Null when nothing in the card takes the keyboard. Every overlay that keeps
    // the focus to itself cycles through this.
    static QWidget* nextFocus(const QWidget* card, bool next);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();
    void focusFirst();
    void focusLateControls();
    void restoreFocus();
    void keepFocusInside(QWidget* now);
    bool isUnder(const SheetHost* other) const;
    static QList<QWidget*> focusChain(const QWidget* card);

    QWidget* m_card;
    OnCancel m_onCancel;
    QPointer<QWidget> m_focusBefore;
    QPointer<QWidget> m_lastInside;
    QMetaObject::Connection m_focusWatch;
};

}  // namespace varnu
