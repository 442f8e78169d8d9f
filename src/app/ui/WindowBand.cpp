/*
 * Lays out and paints a notice band from a WindowBandSpec. setSpec stores the spec and fills two
 * labels, a lead and a message that gives up its width first; controls added later sit after them
 * in a nested layout. The labels take their text colours from palettes that applyTheme sets, while
 * paintEvent reads the current theme and the stored spec for the background, rule and bottom line.
 * A change of spec or theme therefore has to end in a repaint.
 */
#include "app/ui/WindowBand.h"

#include <QHBoxLayout>
#include <QPainter>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kRuleWidth = 2;
constexpr int kBottomLine = 1;

// A label that shows one line and cuts it at the tail when it does not fit.
class TailElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // With no minimum width the layout may make the label narrower than its text, which paintEvent
    // then shortens.
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.setFont(font());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, width());
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    }
};

// Changes only the WindowText role, the one TailElidedLabel paints with, and keeps the rest of the
// palette.
void setTextColor(QWidget* w, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}
}  // namespace

WindowBand::WindowBand(const WindowBandSpec& spec, QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    m_lead = new QLabel(this);
    m_lead->setTextFormat(Qt::PlainText);
    m_lead->setFont(VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body));
    m_lead->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_text = new TailElidedLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    // The left margin clears the painted rule, and the bottom one keeps the children off the line.
    row->setContentsMargins(kRuleWidth + Spacing::m, 0, Spacing::l, kBottomLine);
    row->setSpacing(Spacing::m);
    row->addWidget(m_lead);
    row->addWidget(m_text, 1);
    m_controls = new QHBoxLayout();
    m_controls->setSpacing(Spacing::m);
    row->addLayout(m_controls);

    setSpec(spec);
    applyTheme();
    followTheme(this, [this] { applyTheme(); });
}

QString WindowBand::objectNameOf(WindowBandSpec::Kind kind) {
    switch (kind) {
        case WindowBandSpec::Kind::Suspended:
            return QStringLiteral("bandSuspended");
        case WindowBandSpec::Kind::Update:
            return QStringLiteral("bandUpdate");
        case WindowBandSpec::Kind::CantReach:
            return QStringLiteral("bandCantReach");
        case WindowBandSpec::Kind::NotRemembered:
            return QStringLiteral("bandNotRemembered");
    }
    return QStringLiteral("band");
}

// May be called again: the contents are replaced in place and added controls stay.
void WindowBand::setSpec(const WindowBandSpec& spec) {
    m_spec = spec;
    setObjectName(objectNameOf(spec.kind));
    setAccessibleName(spec.lead);
    m_lead->setText(spec.lead);
    // A hidden label takes no room in the row, so an empty lead leaves no gap.
    m_lead->setVisible(!spec.lead.isEmpty());
    m_text->setText(spec.text);
    // Holds the whole message, since the label may cut it, with any detail after a blank line.
    m_text->setToolTip(PlainToolTip::of(
        spec.detail.isEmpty() ? spec.text : spec.text + QStringLiteral("\n\n") + spec.detail));
    m_text->setAccessibleDescription(spec.detail);
    update();
}

void WindowBand::addControl(QWidget* control) {
    control->setParent(this);
    m_controls->addWidget(control, 0, Qt::AlignVCenter);
}

void WindowBand::applyTheme() {
    const Palette& palette = Theme::current().palette();
    setTextColor(m_lead, palette.text);
    setTextColor(m_text, palette.textMid);
    update();
}

void WindowBand::paintEvent(QPaintEvent*) {
    const Palette& palette = Theme::current().palette();
    QPainter p(this);
    p.fillRect(rect(), palette.bgDeep);
    const QColor rule =
        m_spec.rule == WindowBandSpec::Rule::Danger ? palette.danger : palette.warning;
    // At a height of 30 the rule covers rows 0 to 28 and the line row 29.
    p.fillRect(QRect(0, 0, kRuleWidth, height() - kBottomLine), rule);
    p.fillRect(QRect(0, height() - kBottomLine, width(), kBottomLine), palette.bgLine);
}

}  // namespace varnu
