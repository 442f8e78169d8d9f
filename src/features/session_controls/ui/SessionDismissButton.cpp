/*
 * Paints a cross centred in a fixed frame, with an accent outline while it holds focus gained by
 * keyboard. focusInEvent() records how the focus arrived and paintEvent() reads that record.
 */
#include "features/session_controls/ui/SessionDismissButton.h"

#include <QFocusEvent>
#include <QPainter>

#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

SessionDismissButton::SessionDismissButton(qreal symbolPoints, Role tint, QSize frame,
                                           QWidget* parent)
    : QAbstractButton(parent), m_points(symbolPoints), m_tint(tint), m_frame(frame) {
    const QString label = QStringLiteral("Dismiss");
    setObjectName(QStringLiteral("sessionNoticeDismiss"));
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // A click does not move the focus here, so it stays with the widget that had it.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(frame);
    followTheme(this);
}

void SessionDismissButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = currentPalette();
    const qreal side = Symbols::boxSide(m_points);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    Symbols::paint(p, box, QStringLiteral("xmark"), isDown() ? pal.text : pal.color(m_tint));
    // The flag is not cleared when focus leaves, so hasFocus() has to be tested too.
    if (m_keyboardFocus && hasFocus()) {
        p.setPen(pal.accent);
        // The half-pixel inset keeps the one-pixel line inside the frame: a 20-pixel width is
        // outlined from 0.5 to 19.5.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void SessionDismissButton::focusInEvent(QFocusEvent* event) {
    // Only a button reached with the keyboard shows that it has the focus.
    m_keyboardFocus =
        event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

}  // namespace varnu
