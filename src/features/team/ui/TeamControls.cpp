/*
 * Paints two small controls for the team pages: a button face of fixed size that shows its current
 * text, and an outlined chip sized to its label. Both read currentPalette() each time they paint,
 * so no colour is stored in them. The button face knows nothing of roles or menus: its owner sets
 * the text and answers the click.
 */
#include "features/team/ui/TeamControls.h"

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
constexpr int kRoleBoxWidth = 120;
constexpr int kRoleBoxHeight = 30;

// Used for both measuring and painting the chip, so its size fits the text as drawn.
QFont chipFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
}
}  // namespace

TeamRoleBox::TeamRoleBox(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("inviteRole"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

QSize TeamRoleBox::sizeHint() const {
    return QSize(kRoleBoxWidth, kRoleBoxHeight);
}

void TeamRoleBox::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Well::paint(p, r, Radius::control, pal);
    const QFont font = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
    p.setFont(font);
    p.setPen(isEnabled() ? pal.text : pal.textFaint);
    // The box doesn't grow with its text, so a name wider than the space between the side insets
    // ends in an ellipsis.
    const QRectF textRect = r.adjusted(Spacing::m, 0, -Spacing::m, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textRect.width()));
}

TeamChip::TeamChip(const QString& text, Role role, QWidget* parent)
    : QWidget(parent), m_text(text), m_role(role) {
    // The label is painted, not a child widget, so screen readers can learn it only from this
    // name.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

QSize TeamChip::sizeHint() const {
    const QFontMetricsF fm(chipFont());
    // Rounded up so that a fraction of a pixel isn't cut off: 30.2 of text with 6 on each side is
    // 42.2, which gives 43.
    return QSize(int(std::ceil(fm.horizontalAdvance(m_text) + 2 * Spacing::s)),
                 int(std::ceil(fm.height() + 2 * Spacing::xxs)));
}

void TeamChip::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    Shapes::strokeInside(p, r, Radius::control, pal.border);
    p.setFont(chipFont());
    p.setPen(pal.color(m_role));
    p.drawText(r, Qt::AlignCenter, m_text);
}

}  // namespace varnu
