/*
 * Lays out and paints one row by hand, without child widgets: the shortcut takes its room from the
 * trailing edge first, and the title is elided into what is left. The size hints and the painting
 * share titleLeft() and the two fonts, so measured and drawn widths agree. Enter, leave and
 * enabled changes maintain the hover flag that the painting reads.
 */
#include "features/native/ui/NativeCommandRow.h"

#include <QEvent>
#include <QPainter>

#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kNativeCommandRowPadH = 8;
constexpr int kSpacing = 8;
constexpr int kSymbolBox = 14;
constexpr int kMinGap = 8;
constexpr qreal kNativeCommandRowRadius = 6;
constexpr qreal kTitlePoints = 13;
constexpr qreal kSymbolPoints = 11;
constexpr qreal kShortcutPoints = 11;

QFont commandTitleFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, kTitlePoints);
}
QFont shortcutFont() {
    return VarnuFont::monospace(kShortcutPoints);
}
}  // namespace

NativeCommandRow::NativeCommandRow(const QString& title, std::optional<QString> symbol,
                                   std::optional<QString> shortcut, Tone tone, bool enabled,
                                   std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      m_title(title),
      m_symbol(std::move(symbol)),
      m_shortcut(std::move(shortcut)),
      m_tone(tone) {
    setObjectName(QStringLiteral("nativeCommandRow"));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    // The shortcut is only painted, so a screen reader learns of it through the description.
    if (m_shortcut)
        setAccessibleDescription(*m_shortcut);
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    followTheme(this);
}

// With a symbol this is 8 + 14 + 8 = 30, without one 8.
int NativeCommandRow::titleLeft() const {
    return m_symbol ? kNativeCommandRowPadH + kSymbolBox + kSpacing : kNativeCommandRowPadH;
}

QSize NativeCommandRow::sizeHint() const {
    int w = titleLeft() + QFontMetrics(commandTitleFont()).horizontalAdvance(m_title) +
            kNativeCommandRowPadH;
    if (m_shortcut)
        w += kMinGap + QFontMetrics(shortcutFont()).horizontalAdvance(*m_shortcut);
    return {w, kHeight};
}

// Leaves out the title and the shortcut, so a layout may squeeze the row to 38 with a symbol or 16
// without; the title then elides.
QSize NativeCommandRow::minimumSizeHint() const {
    return {titleLeft() + kNativeCommandRowPadH, kHeight};
}

void NativeCommandRow::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovering && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(pal.surfaceHover);
        p.drawRoundedRect(QRectF(rect()), kNativeCommandRowRadius, kNativeCommandRowRadius);
    }
    if (m_symbol) {
        // Centres the symbol in its 14-wide box: a side of 10 starts at 8 + 2 = 10.
        const qreal side = Symbols::boxSide(kSymbolPoints);
        Symbols::paint(p,
                       QRectF(kNativeCommandRowPadH + (kSymbolBox - side) / 2,
                              (height() - side) / 2, side, side),
                       *m_symbol, pal.textMid);
    }
    // The right limit for text, moved left once the shortcut has its place. At width 200 it is
    // 192; a shortcut 30 wide fills 162 to 192 and leaves 154 as the limit for the title.
    int right = width() - kNativeCommandRowPadH;
    if (m_shortcut) {
        const QFontMetrics fm(shortcutFont());
        const int w = fm.horizontalAdvance(*m_shortcut);
        p.setFont(shortcutFont());
        p.setPen(pal.textFaint);
        p.drawText(QRect(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter,
                   *m_shortcut);
        right -= w + kMinGap;
    }
    const int left = titleLeft();
    const QFontMetrics fm(commandTitleFont());
    p.setFont(commandTitleFont());
    p.setPen(pal.color(NativeKit::commandTitle(m_tone, isEnabled())));
    // The width is held at zero or more, since in a narrow row the shortcut can reach past the
    // title's start.
    p.drawText(QRect(left, 0, std::max(0, right - left), height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_title, Qt::ElideRight, std::max(0, right - left)));
}

void NativeCommandRow::enterEvent(QEnterEvent* event) {
    m_hovering = isEnabled();
    update();
    QAbstractButton::enterEvent(event);
}

void NativeCommandRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NativeCommandRow::changeEvent(QEvent* event) {
    // A row disabled under the pointer gets no leave event for it; a flag left set would bring the
    // highlight back on enabling, wherever the pointer is by then.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        m_hovering = false;
    QAbstractButton::changeEvent(event);
}

}  // namespace varnu
