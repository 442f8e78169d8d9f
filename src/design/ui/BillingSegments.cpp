/*
 * Draws a row of buttons, one per option, and reports clicks without changing its own selection. A
 * click emits selected() with the option's value, and the highlight moves only when setSelection()
 * is called. Each button keeps just its owner and an index, and reads the title and the selection
 * from the owner whenever it paints, so a new selection needs no more than a repaint. The options
 * are set once at construction, which keeps those indexes valid.
 */
#include "design/ui/BillingSegments.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingLabelRow.h"
#include "design/ui/BillingProse.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kSegmentMinHeight = 28;
}  // namespace

// One segment: a plain button whose label is the title, on the selection fill when chosen.
class BillingSegmentButton : public QAbstractButton {
public:
    BillingSegmentButton(BillingSegments* owner, int index)
        : QAbstractButton(owner), m_owner(owner), m_index(index) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // An invalid selection means nothing is chosen, so it is ruled out first; otherwise it could
    // match an option whose own value is invalid.
    bool isChosen() const {
        return m_owner->m_selection.isValid() &&
               m_owner->m_selection == m_owner->m_options.at(m_index).first;
    }
    QFont labelFont() const {
        return VarnuFont::font(isChosen() ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular,
                               TypeScale::body);
    }
    QSize sizeHint() const override {
        // Wide enough for the heavier face, so a change of selection never moves anything.
        const QFontMetricsF fm(VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body));
        const QString title = m_owner->m_options.at(m_index).second;
        // Both sizes round up so that fractions are not clipped: a font height of 17.2 becomes 18
        // and is then raised to 28, while 31.5 becomes 32.
        return QSize(int(std::ceil(fm.horizontalAdvance(title) + 2 * Spacing::l)),
                     std::max(kSegmentMinHeight, int(std::ceil(fm.height()))));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        const bool chosen = isChosen();
        if (chosen)
            Shapes::fill(p, rect(), Radius::control, pal.selected);
        p.setFont(labelFont());
        p.setPen(chosen ? pal.text : pal.textMid);
        p.drawText(rect(), Qt::AlignCenter, m_owner->m_options.at(m_index).second);
    }

private:
    BillingSegments* m_owner;
    int m_index;
};

BillingSegments::BillingSegments(QList<Option> options, QVariant selection, bool enabled,
                                 QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_selection(std::move(selection)) {
    setObjectName(QStringLiteral("billingSegments"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::xxs, Spacing::xxs, Spacing::xxs, Spacing::xxs);
    row->setSpacing(Spacing::xxs);
    // Holds the control at its layout's size hint, so a wider parent cannot stretch the frame away
    // from the segments.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < m_options.size(); ++i) {
        auto* button = new BillingSegmentButton(this, i);
        button->setObjectName(QStringLiteral("billingSegment%1").arg(i));
        button->setAccessibleName(m_options.at(i).second);
        // A copy made in each pass, so every connection reports its own option's value.
        const QVariant value = m_options.at(i).first;
        connect(button, &QAbstractButton::clicked, this, [this, value] { Q_EMIT selected(value); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons << button;
    }
    // Has to follow the loop, as it reaches only the buttons already in m_buttons.
    setSegmentsEnabled(enabled);
    followTheme(this, [this] {
        for (auto* b : m_buttons)
            b->update();
    });
}

// Emits nothing, so a handler of selected() can call it without starting a loop. A value that
// matches no option leaves every segment unchosen.
void BillingSegments::setSelection(const QVariant& value) {
    m_selection = value;
    for (auto* b : m_buttons)
        b->update();
}

void BillingSegments::setSegmentsEnabled(bool enabled) {
    for (auto* b : m_buttons)
        b->setEnabled(enabled);
}

void BillingSegments::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Shapes::strokeInside(p, rect(), Radius::box, currentPalette().border);
}

}  // namespace varnu
