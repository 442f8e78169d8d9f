/*
 * Draws a button that looks like a field and holds either a chosen name or a prompt. setChoice
 * keeps the raw choice apart from the shown text: the button's text drives the size and the drawn
 * string, while an empty m_choice selects the dimmer pen.
 */
#include "features/hosts/ui/HostsMenuBox.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/Well.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kHeight = 30;

QFont labelFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
}
}  // namespace

HostsMenuBox::HostsMenuBox(const QString& prompt, QWidget* parent)
    : QAbstractButton(parent), m_prompt(prompt) {
    setObjectName(QStringLiteral("hostsMenuBox"));
    setText(prompt);
    setAccessibleName(prompt);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    followTheme(this);
}

void HostsMenuBox::setChoice(const QString& choice) {
    m_choice = choice;
    const QString shown = choice.isEmpty() ? m_prompt : choice;
    setText(shown);
    setAccessibleName(shown);
    // Needed when the choice reads the same as the prompt: setText then sees no change and asks
    // for no repaint, yet the pen colour differs.
    update();
}

QSize HostsMenuBox::sizeHint() const {
    const QFontMetricsF fm(labelFont());
    // Rounded up, so a fractional text width such as 71.2 is not cut short and elided.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()) + 2 * Spacing::m)), kHeight);
}

void HostsMenuBox::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Well::paint(p, r, Radius::control, pal);
    p.setFont(labelFont());
    p.setPen(!isEnabled() ? pal.textFaint : m_choice.isEmpty() ? pal.textDim : pal.text);
    const QRectF textRect = r.adjusted(Spacing::m, 0, -Spacing::m, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(labelFont()).elidedText(text(), Qt::ElideRight, textRect.width()));
}

}  // namespace varnu
