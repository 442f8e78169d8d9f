/*
 * Draws the status page's pieces: a tinted pill, the overall banner, a row of day bars, and the
 * cards for a component and an incident. Wording, tones and shades come from StatusPresentation,
 * so the widgets here only lay out and paint its answers. The banner and cards build their
 * children once in the constructor and have no way to update, so new data needs new widgets. The
 * pill and the day bar paint themselves and look their colours up at each paint, which lets a
 * theme change show without rebuilding them.
 */
#include "features/support/ui/StatusCards.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingCard.h"
#include "design/ui/BillingProse.h"
#include "design/ui/ProseView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/ToneStrip.h"
#include "features/support/StatusPresentation.h"

namespace varnu {

namespace {
// Opacities given to the pill's own tint, so one role colours its fill, border and text.
constexpr qreal kPillFill = 0.12;
constexpr qreal kPillBorder = 0.28;
constexpr int kBarHeight = 28;
constexpr qreal kBarRadius = 2;

ThemedLabel* text(const QString& s, VarnuFont::Face face, qreal points, Role role,
                  QWidget* parent) {
    auto* label = new ThemedLabel(s, VarnuFont::font(face, points), role, parent);
    return label;
}

// A card that fills `owner`, and the row of widgets across its top, 8 pt apart.
struct StatusCardTop {
    BillingCard* card;
    QWidget* top;
    QHBoxLayout* row;
};

// Gives owner a layout without margins, so owner must not have one yet. The top row is made but
// not added to the card: the caller fills it and calls card->addWidget(top) before adding anything
// meant to go below it.
StatusCardTop statusCardTop(QWidget* owner) {
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new BillingCard(false, owner);
    outer->addWidget(card);
    auto* top = new QWidget(card);
    auto* row = BareBox::rowOf(top, Spacing::m);
    return {card, top, row};
}
}  // namespace

StatusPill::StatusPill(const QString& text, Role tint, QWidget* parent)
    : QWidget(parent), m_text(text), m_tint(tint) {
    setObjectName(QStringLiteral("statusPill"));
    setAccessibleName(text);
    // sizeHint() measures with this font and the painter starts with it too, so the text drawn
    // matches the space reserved. The fixed size policy then holds the pill to that size.
    setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followTheme(this);
}

QSize StatusPill::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2 * Spacing::m, fm.height() + 2 * Spacing::xxs};
}

void StatusPill::paintEvent(QPaintEvent*) {
    const QColor tint = currentPalette().color(m_tint);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-wide pen is centred on its path, so without the half-pixel inset the outer half of the
    // border would be cut off. A pill 20 high gives a rectangle from 0.5 to 19.5, whose stroke
    // covers 0 to 20, and a radius of 9.5 for fully round ends.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    p.setPen(QPen(withAlpha(tint, kPillBorder), 1));
    p.setBrush(withAlpha(tint, kPillFill));
    p.drawRoundedRect(r, radius, radius);
    p.setPen(tint);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

StatusOverallBanner::StatusOverallBanner(const QString& overall, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("statusOverall"));
    // The one tone colours both the strip and the headline. The detail is optional, and without it
    // the headline stands alone.
    const StatusPresentation::Overall read = StatusPresentation::overall(overall);
    auto* row = BareBox::rowOf(this, Spacing::l);
    row->addWidget(new ToneStrip(read.tone, this));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(Spacing::xxs);
    auto* headline =
        text(read.headline, VarnuFont::Face::SemiBold, TypeScale::headline, read.tone, this);
    headline->setObjectName(QStringLiteral("statusHeadline"));
    headline->setWordWrap(true);
    lines->addWidget(headline);
    if (read.detail) {
        auto* detail =
            text(*read.detail, VarnuFont::Face::Regular, TypeScale::footnote, Role::TextMid, this);
        detail->setWordWrap(true);
        lines->addWidget(detail);
    }
    row->addLayout(lines, 1);
}

StatusDayBar::StatusDayBar(std::vector<StatusDay> days, QWidget* parent)
    : QWidget(parent), m_days(std::move(days)) {
    setObjectName(QStringLiteral("statusDayBar"));
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reads the member, because the parameter has been moved from by now.
    setAccessibleName(StatusPresentation::barSummary(m_days));
    setMouseTracking(true);
    followTheme(this);
}

QSize StatusDayBar::sizeHint() const {
    // A preferred width only: the expanding policy lets a layout give more, and barRect() shares
    // out whatever width results.
    return {int(m_days.size()) * (Spacing::xxs + 2), kBarHeight};
}

// Shares the width among n bars and the n - 1 gaps between them. If the gap were 2, 30 days in a
// width of 118 would give (118 - 58) / 30 = 2 per bar, and bar 1 would start at x = 4. The width
// has a floor of 0.5 because the gaps alone can use up a narrow widget and leave a share of zero
// or less. No days gives an empty rectangle instead of a division by zero.
QRectF StatusDayBar::barRect(int index) const {
    const int n = int(m_days.size());
    if (n == 0)
        return {};
    const qreal each = (width() - qreal(Spacing::xxs) * (n - 1)) / n;
    return {index * (each + Spacing::xxs), 0, std::max<qreal>(each, 0.5), qreal(height())};
}

int StatusDayBar::dayAt(QPoint pos) const {
    for (int i = 0; i < int(m_days.size()); ++i) {
        // Each bar also claims half the gap on either side, so the tooltip doesn't drop out
        // between two days. A point exactly on a shared edge goes to the earlier day, since the
        // first match is returned.
        const QRectF r = barRect(i).adjusted(-Spacing::xxs / 2.0, 0, Spacing::xxs / 2.0, 0);
        if (r.contains(pos))
            return i;
    }
    return -1;
}

bool StatusDayBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = dayAt(help->pos());
        // The bar's rectangle is passed along so that Qt hides the tip once the mouse leaves that
        // bar. toAlignedRect() rounds outwards, so the whole fractional bar is covered.
        if (i >= 0)
            QToolTip::showText(help->globalPos(), StatusPresentation::dayTooltip(m_days[size_t(i)]),
                               this, barRect(i).toAlignedRect());
        else
            QToolTip::hideText();
        // Handled whether or not a day was hit, so QWidget's own tooltip handling doesn't run as
        // well.
        return true;
    }
    return QWidget::event(event);
}

void StatusDayBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const Palette& pal = currentPalette();
    for (int i = 0; i < int(m_days.size()); ++i) {
        const StatusPresentation::Shade shade = StatusPresentation::dayShade(m_days[size_t(i)]);
        // The palette's own opacity is kept (dark rules are translucent white).
        QColor colour = pal.color(shade.role);
        // The two opacities multiply: a role at 0.5 with a shade of 0.4 is painted at 0.2.
        colour.setAlphaF(colour.alphaF() * float(shade.alpha));
        p.setBrush(colour);
        p.drawRoundedRect(barRect(i), kBarRadius, kBarRadius);
    }
}

StatusComponentCard::StatusComponentCard(const StatusComponent& component, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("statusComponent"));
    const StatusCardTop parts = statusCardTop(this);
    BillingCard* card = parts.card;
    QWidget* top = parts.top;
    QHBoxLayout* row = parts.row;
    row->addWidget(
        text(component.label, VarnuFont::Face::SemiBold, TypeScale::body, Role::Text, top));
    row->addStretch(1);
    const StatusPresentation::Uptime uptime = StatusPresentation::uptime(component);
    auto* uptimeLabel =
        text(uptime.text, VarnuFont::Face::Regular, TypeScale::footnote, uptime.role, top);
    uptimeLabel->setObjectName(QStringLiteral("statusUptime"));
    row->addWidget(uptimeLabel);
    const StatusPresentation::Pill pill =
        StatusPresentation::componentPill(component.currentStatus);
    row->addWidget(new StatusPill(pill.text, pill.tint, top), 0, Qt::AlignVCenter);
    card->addWidget(top);
    // With no days there is neither a bar nor an axis, only the note, and the card ends here.
    if (component.days.empty()) {
        card->addWidget(new BillingAside(QStringLiteral("No history for this component yet.")));
        return;
    }
    card->addWidget(new StatusDayBar(component.days, card));
    auto* axis = new QWidget(card);
    auto* axisRow = BareBox::rowOf(axis, Spacing::m);
    axisRow->addWidget(text(QStringLiteral("%1 days ago").arg(component.days.size()),
                            VarnuFont::Face::Regular, TypeScale::caption, Role::TextDim, axis));
    // The stretch pushes the two labels to the ends, under the first and the last bar, which
    // matches the oldest-first order of the days.
    axisRow->addStretch(1);
    axisRow->addWidget(text(QStringLiteral("today"), VarnuFont::Face::Regular, TypeScale::caption,
                            Role::TextDim, axis));
    card->addWidget(axis);
}

StatusIncidentCard::StatusIncidentCard(const StatusIncident& incident,
                                       const std::map<QString, QString>& componentLabels,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("statusIncident"));
    const StatusCardTop parts = statusCardTop(this);
    BillingCard* card = parts.card;
    QWidget* top = parts.top;
    QHBoxLayout* row = parts.row;
    row->addWidget(
        new StatusPill(incident.severity, StatusPresentation::severityTint(incident.severity), top),
        0, Qt::AlignTop);
    auto* title = text(incident.title, VarnuFont::Face::SemiBold, TypeScale::body, Role::Text, top);
    // The title wraps and takes the width the pills leave. Top alignment keeps the pills level
    // with its first line when it runs to several.
    title->setWordWrap(true);
    row->addWidget(title, 1, Qt::AlignTop);
    // An open incident gets no second pill, so its state shows by the absence of this one.
    if (!incident.isOpen())
        row->addWidget(new StatusPill(QStringLiteral("resolved"), Role::Success, top), 0,
                       Qt::AlignTop);
    card->addWidget(top);
    if (!incident.body.isEmpty()) {
        auto* body = new ProseView(QString(), TypeScale::footnote, Role::TextMid, card);
        body->setObjectName(QStringLiteral("statusIncidentBody"));
        body->setRuns(BillingFormat::prose(incident.body));
        card->addWidget(body);
    }
    // An empty result drops the line, so "Affects" never stands without names. The timing line
    // below is added in either case.
    const QString affected = StatusPresentation::affected(incident, componentLabels);
    if (!affected.isEmpty())
        card->addWidget(new BillingAside(QStringLiteral("Affects ") + affected));
    card->addWidget(new BillingAside(StatusPresentation::timing(incident)));
}

}  // namespace varnu
