/*
 * Paints one workspace as a button with a background, a dot, two lines of text and an optional
 * lock. The title, subtitle, dot and lock are fixed at construction; only selection and hover
 * change later, and each change asks for a repaint. fill() turns those two into a background, and
 * lockBox() gives the lock's place to both the painting and the tooltip test, so the two can't
 * drift apart.
 */
#include "features/native/ui/NativeWorkspaceRow.h"

#include <QEnterEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kDot = 6;
constexpr int kLineGap = 1;
constexpr qreal kLockPoints = 9;
constexpr int kMinWidth = 160;

QFont titleFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
}
QFont subtitleFont() {
    return VarnuFont::monospace(TypeScale::caption);
}
}  // namespace

QString NativeWorkspaceRow::lockTip() {
    return QStringLiteral(
        "Zero-knowledge workspace \u2014 encrypted end to end between this computer and the host.");
}

NativeWorkspaceRow::NativeWorkspaceRow(const QString& title, const QString& subtitle, Role dot,
                                       bool selected, bool locked, std::function<void()> action,
                                       QWidget* parent)
    : QAbstractButton(parent),
      m_title(title),
      m_subtitle(subtitle),
      m_dot(dot),
      m_selected(selected),
      m_locked(locked) {
    setObjectName(QStringLiteral("nativeWorkspaceRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    // The lock is only painted, so its meaning is added to the description for screen readers.
    setAccessibleDescription(locked ? subtitle + QStringLiteral(" \u00b7 ") + lockTip() : subtitle);
    // Calling an empty std::function throws, so a row without an action gets no connection.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    followTheme(this);
}

void NativeWorkspaceRow::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// With no value, paintEvent() draws no background and the parent shows through.
std::optional<Role> NativeWorkspaceRow::fill() const {
    if (m_selected)
        return Role::Selected;
    if (m_hovering)
        return Role::SurfaceHover;
    return std::nullopt;
}

// Adds up the same parts paintEvent() lays out: both margins, the dot and its gap, the wider of
// the two texts, and the lock with its gap if there is one.
QSize NativeWorkspaceRow::sizeHint() const {
    const QFontMetrics title(titleFont());
    const QFontMetrics sub(subtitleFont());
    const int text = std::max(title.horizontalAdvance(m_title), sub.horizontalAdvance(m_subtitle));
    const int lock = m_locked ? Spacing::xs + int(Symbols::boxSide(kLockPoints)) : 0;
    return {2 * Spacing::m + kDot + Spacing::m + text + lock, kHeight};
}

// Fixed and not based on the text, so a narrow list can shrink the row and the text is elided.
QSize NativeWorkspaceRow::minimumSizeHint() const {
    return {kMinWidth, kHeight};
}

QRectF NativeWorkspaceRow::lockBox() const {
    const qreal side = Symbols::boxSide(kLockPoints);
    return {width() - Spacing::m - side, (height() - side) / 2, side, side};
}

void NativeWorkspaceRow::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (const std::optional<Role> wash = fill()) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(*wash));
        p.drawRoundedRect(QRectF(rect()), Radius::control, Radius::control);
    }
    // `x` moves in from the left past the dot while `right` moves in from the right past the lock;
    // the text gets what lies between.
    qreal x = Spacing::m;
    p.setPen(Qt::NoPen);
    p.setBrush(pal.color(m_dot));
    p.drawEllipse(QRectF(x, (height() - kDot) / 2.0, kDot, kDot));
    x += kDot + Spacing::m;
    qreal right = width() - Spacing::m;
    if (m_locked) {
        const QRectF box = lockBox();
        Symbols::paint(p, box, QStringLiteral("lock.fill"), pal.textFaint);
        right = box.left() - Spacing::xs;
    }
    // In a very narrow row `right` can fall left of `x`, so the width is held at zero.
    const int textWidth = std::max(0, int(right - x));
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subMetrics(subtitleFont());
    // Centres the two lines as one block: heights of 17 and 14 with the 1-pixel gap make 32, so in
    // a 36-pixel row the block starts at 2.
    const int block = titleMetrics.height() + kLineGap + subMetrics.height();
    const int top = (height() - block) / 2;
    p.setFont(titleFont());
    p.setPen(pal.text);
    p.drawText(QRectF(x, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    p.setFont(subtitleFont());
    p.setPen(pal.textDim);
    p.drawText(QRectF(x, top + titleMetrics.height() + kLineGap, textWidth, subMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               subMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
}

void NativeWorkspaceRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NativeWorkspaceRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool NativeWorkspaceRow::event(QEvent* event) {
    // Only the lock has a tooltip of its own.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_locked && lockBox().contains(help->pos()))
            QToolTip::showText(help->globalPos(), lockTip(), this);
        else
            QToolTip::hideText();
        // Reports the event as handled even away from the lock, so it isn't passed on to the
        // parent widget.
        return true;
    }
    return QAbstractButton::event(event);
}

}  // namespace varnu
