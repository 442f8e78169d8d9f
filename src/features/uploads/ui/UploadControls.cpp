/*
 * Provides the small controls of the upload views: a factory for symbol buttons, a text button and
 * a thin progress bar. The text button measures and paints through helpers that take text and
 * state as arguments, so size and drawing share one font. The bar is either at a fraction or
 * sliding, and a timer runs only while it slides; each setter switches the mode and asks for a
 * repaint.
 */
#include "features/uploads/ui/UploadControls.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/IconButton.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {
constexpr int kBarHeight = 2;
// Keeps a sliver visible at zero progress.
constexpr int kMinFill = 2;
constexpr int kSlideMs = 30;

const Palette& colours() {
    return Theme::current().palette();
}

// Only a control that can be used shows the pointing hand.
void followEnabled(QAbstractButton& button) {
    button.setCursor(button.isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    button.update();
}
}  // namespace

IconButton* uploadSymbolButton(const QString& symbol, qreal points, Role tint, const QString& help,
                               QWidget* parent) {
    // The symbol's box, cut to whole pixels, plus the same padding on both sides.
    const int side = int(Symbols::boxSide(points)) + 2 * Spacing::xs;
    auto* button = new IconButton(symbol, points, tint, help, QSize(side, side),
                                  IconButton::Wash::square, parent);
    button->setWeight(Symbols::Weight::Semibold);
    return button;
}

UploadTextButton::UploadTextButton(const QString& text, Role role, QWidget* parent)
    : QAbstractButton(parent), m_role(role) {
    setText(text);
    setFont(faceFont());
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key; a click does not take the focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
}

void UploadTextButton::setRole(Role role) {
    m_role = role;
    update();
}

QFont UploadTextButton::faceFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
}

QSize UploadTextButton::faceSize(const QString& text) {
    const QFontMetrics fm(faceFont());
    return {fm.horizontalAdvance(text) + 2 * Spacing::xs, fm.height() + 2 * Spacing::xxs};
}

void UploadTextButton::paintFace(QPainter& p, const QRect& rect, const QString& text, Role role,
                                 bool enabled, bool hovered) {
    const Palette& pal = colours();
    if (hovered && enabled)
        p.fillRect(rect, pal.surfaceHover);
    p.setFont(faceFont());
    // Off, the palette's disabled ink, as every control of the kit.
    p.setPen(enabled ? pal.color(role) : pal.textFaint);
    p.drawText(rect, Qt::AlignCenter, text);
}

QSize UploadTextButton::sizeHint() const {
    return faceSize(text());
}

void UploadTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFace(p, rect(), text(), m_role, isEnabled(), underMouse());
}

void UploadTextButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        followEnabled(*this);
}

UploadProgressBar::UploadProgressBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kBarHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void UploadProgressBar::setFraction(double fraction) {
    // Zeroing m_timer along with the kill lets setIndeterminate() start a new timer later.
    if (m_timer)
        killTimer(std::exchange(m_timer, 0));
    m_indeterminate = false;
    // A value outside the range is brought to its nearer end: 1.2 fills the bar, -0.1 counts as 0.
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    update();
}

void UploadProgressBar::setIndeterminate() {
    m_indeterminate = true;
    // Repeated calls keep the running timer, so the slide does not speed up or start over.
    if (!m_timer)
        m_timer = startTimer(kSlideMs);
    update();
}

void UploadProgressBar::timerEvent(QTimerEvent*) {
    // A hundred steps of 30 ms make one pass of about three seconds.
    m_phase = (m_phase + 1) % 100;
    update();
}

void UploadProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = colours();
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), kBarHeight / 2.0, kBarHeight / 2.0);
    // The clip rounds the ends of the track and of whatever is filled over it.
    p.setClipPath(track);
    p.fillRect(rect(), pal.bgLine);
    if (m_indeterminate) {
        const int segment = width() / 3;
        // The segment starts fully outside the left edge and leaves at the right. At width 300 it
        // is 100 wide: phase 0 puts it at -100, phase 50 at 100, phase 99 at 296.
        const int x = (width() + segment) * m_phase / 100 - segment;
        p.fillRect(QRect(x, 0, segment, height()), pal.textMid);
        return;
    }
    // At width 300, a fraction of 0.5 fills 150 pixels and 0 still fills 2.
    const int fill = std::max(kMinFill, int(m_fraction * width()));
    p.fillRect(QRect(0, 0, fill, height()), pal.text);
}

}  // namespace varnu
