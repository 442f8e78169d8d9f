/*
 * Paints one organisation as a button drawn entirely by hand and runs the given action on a click.
 * Everything it shows is fixed at construction, so a change of selection, switching or enabled
 * state set by the owner is shown by making a new row. The size hints and paintEvent lay out the
 * same columns from the same constants, and must be changed together. Painting works from the
 * trailing edge inwards, and the name and subtitle get the width that is left.
 */
#include "features/organisation/ui/AccountSwitcherRow.h"

#include <QPainter>
#include <QPainterPath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "features/organisation/OrganisationModel.h"

namespace varnu {

namespace {
constexpr int kRing = 14;
constexpr int kRingTop = 2;
constexpr int kDot = 6;
constexpr int kAttentionTop = 5;

QString switchingText() {
    return QStringLiteral("switching…");
}
}  // namespace

AccountSwitcherRow::AccountSwitcherRow(AccountSummary account, bool selected, bool switching,
                                       bool enabled, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      m_account(std::move(account)),
      m_selected(selected),
      m_switching(switching) {
    setObjectName(QStringLiteral("accountSwitcherRow"));
    setEnabled(enabled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Read from m_account, since the parameter was moved into it in the initialiser list.
    setText(m_account.name);
    setToolTip(OrganisationModel::switcherHelp(m_account));
    setAccessibleName(m_account.name);
    setAccessibleDescription(OrganisationModel::switcherSubtitle(m_account));
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover fill in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
}

QSize AccountSwitcherRow::sizeHint() const {
    // The width reserves room for "switching…" even when no switch runs, so the hint stays the
    // same when one starts.
    const QFontMetrics name(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    const QFontMetrics mono(VarnuFont::monospace(TypeScale::caption));
    return {Spacing::l * 2 + kRing + Spacing::l + name.horizontalAdvance(m_account.name) +
                Spacing::l + mono.horizontalAdvance(switchingText()) + Spacing::l + kDot,
            Spacing::m * 2 + name.height() + Spacing::xxs + mono.height()};
}

QSize AccountSwitcherRow::minimumSizeHint() const {
    // Leaves out the name and "switching…", because the texts over the subtitle can be elided down
    // to nothing. At exactly this width textRight equals left in paintEvent, so the available
    // width is 0.
    return {Spacing::l * 2 + kRing + Spacing::l * 2 + kDot, sizeHint().height()};
}

void AccountSwitcherRow::paintEvent(QPaintEvent*) {
    const Palette& p = Theme::current().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Selection wins over hover, and a disabled row shows no hover fill.
    if (m_selected) {
        Shapes::fillRounded(painter, QRectF(rect()), Radius::control, p.selected);
    } else if (underMouse() && isEnabled()) {
        Shapes::fillRounded(painter, QRectF(rect()), Radius::control, p.surfaceHover);
    }
    if (hasFocus()) {
        painter.setPen(QPen(p.accent, 1));
        // Moved in by half a pixel so the one-pixel outline falls on whole pixels and isn't cut
        // off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control,
                                Radius::control);
    }
    // The selection ring.
    const QRectF ring(Spacing::l + 0.5, Spacing::m + kRingTop + 0.5, kRing - 1, kRing - 1);
    painter.setPen(QPen(m_selected ? p.text : p.border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(ring);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.text);
        painter.drawEllipse(ring.center(), kDot / 2.0, kDot / 2.0);
    }
    // The attention dot at the trailing edge.
    const int dotX = width() - Spacing::l - kDot;
    if (m_account.needsAttention) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.warning);
        painter.drawEllipse(QRectF(dotX, Spacing::m + kAttentionTop, kDot, kDot));
    }
    // "switching…" before it.
    const QFont monoFont = VarnuFont::monospace(TypeScale::caption);
    const QFontMetrics mono(monoFont);
    int textRight = dotX - Spacing::l;
    if (m_switching) {
        const int w = mono.horizontalAdvance(switchingText());
        painter.setFont(monoFont);
        painter.setPen(p.textDim);
        painter.drawText(QRect(textRight - w, Spacing::m, w, mono.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, switchingText());
        // Moves the right limit past the text and a gap, so a long name is elided before it runs
        // into "switching…".
        textRight -= w + Spacing::l;
    }
    // The name over the subtitle.
    const QFont nameFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
    const QFontMetrics name(nameFont);
    const int left = Spacing::l + kRing + Spacing::l;
    // Clamped because a narrow row that also shows "switching…" would otherwise give a negative
    // width.
    const int available = std::max(0, textRight - left);
    painter.setFont(nameFont);
    painter.setPen(isEnabled() ? p.text : p.textDim);
    painter.drawText(QRect(left, Spacing::m, available, name.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     name.elidedText(m_account.name, Qt::ElideRight, available));
    painter.setFont(monoFont);
    painter.setPen(p.textDim);
    painter.drawText(
        QRect(left, Spacing::m + name.height() + Spacing::xxs, available, mono.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        mono.elidedText(OrganisationModel::switcherSubtitle(m_account), Qt::ElideRight, available));
}

}  // namespace varnu
