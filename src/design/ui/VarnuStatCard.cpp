/*
 * Paints a tile whose height depends on its width, because caption and sub-line fold.
 * statCardLines() folds the text both for measuring, through heightForWidth() and cardHeightFor(),
 * and for painting, through labelLines() and subLines(), so the height fits what is drawn as long
 * as both sides use the same fonts and text widths. Heights are kept per width in
 * m_heightForWidth, so whatever changes the folding or the margins must clear it. The shadow's
 * room is held as contents margins, and cardRect() is what remains inside them.
 */
#include "design/ui/VarnuStatCard.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuPanel.h"

namespace varnu {

namespace {
constexpr qreal kStatCardRadius = 14;
constexpr qreal kStatCardValueSize = 30;
constexpr qreal kStatCardValueTracking = -1;
constexpr qreal kStatCardOfSize = 18;
constexpr qreal kStatCardSubSize = 11.5;
constexpr qreal kStatCardFigureGap = 10;
constexpr qreal kStatCardDot = 6;
constexpr qreal kStatCardDotSpacing = 5;
constexpr int kStatCardSubMaxLines = 2;
// A narrow card folds its caption rather than cut it to a word and a half.
constexpr int kStatCardLabelMaxLines = 2;
// Four cards share a row as narrow as the smallest window leaves the dashboard: below its
// least a card is squeezed anyway, and measured at a width it does not get, its height would
// not hold its folded texts.
constexpr qreal kStatCardMinWidth = 100;
constexpr qreal kStatCardIdealWidth = 224;

QFont labelFont() {
    return VarnuFont::font(VarnuFont::Face::Medium, TypeScale::footnote);
}
QFont valueFont() {
    QFont f = VarnuFont::font(VarnuFont::Face::SemiBold, kStatCardValueSize);
    f.setLetterSpacing(QFont::AbsoluteSpacing, kStatCardValueTracking);
    return f;
}
QFont ofFont() {
    return VarnuFont::font(VarnuFont::Face::SemiBold, kStatCardOfSize);
}
QFont subFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, kStatCardSubSize);
}
Shadow heroShadow() {
    return {withAlpha(Brand::glow(), 0.42), 14, QPointF(0, 8)};
}
}  // namespace

VarnuStatCard::VarnuStatCard(const QString& label, const QString& value, std::optional<QString> of,
                             const QString& sub, bool showDot, bool hero, QWidget* parent)
    : QWidget(parent),
      m_label(label),
      m_value(value),
      m_of(std::move(of)),
      m_sub(sub),
      m_showDot(showDot),
      m_hero(hero) {
    setObjectName(QStringLiteral("varnuStatCard"));
    setAccessibleName(label);
    setContentsMargins(cardShadowMargins());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followTheme(this);
}

// The figure stays on one line and no size is derived from its text, so a repaint is enough and
// the kept heights hold. Leaving out `of` removes a total set earlier.
void VarnuStatCard::setValue(const QString& value, std::optional<QString> of) {
    // A reload mostly brings the same figures back: nothing to paint then.
    if (value == m_value && of == m_of)
        return;
    m_value = value;
    m_of = std::move(of);
    update();
}

void VarnuStatCard::setSub(const QString& sub) {
    // The same line asks for no layout of the cards' row (its folding measures every card).
    if (sub == m_sub)
        return;
    m_sub = sub;
    // Cleared before updateGeometry(), so the layout pass it asks for measures the new text and
    // does not read a height kept for the old one.
    m_heightForWidth.clear();
    updateGeometry();
    update();
}

QRectF VarnuStatCard::cardRect() const {
    return QRectF(contentsRect());
}

namespace {
// `text` broken at word boundaries (anywhere in a word longer than a line) into at most
// `maxLines` lines of `width`, the last one elided when more would follow.
QStringList statCardLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    // A card narrower than its padding passes a width of zero or less. The list is then empty, and
    // the callers account for the one line they still reserve.
    if (text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // Start and length of each line, those past maxLines too: their number decides whether the
    // last line kept needs an ellipsis.
    QList<QPair<int, int>> spans;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A line takes in text only once it has a width, so its start and length are read after
        // this call.
        line.setLineWidth(width);
        spans << qMakePair(line.textStart(), line.textLength());
    }
    layout.endLayout();
    const QFontMetricsF fm(font);
    // With maxLines 2 and text that breaks into three lines, the first is kept as broken; the
    // second is taken again from its start to the end of the text and elided to the width. Text
    // that breaks into exactly two lines is not elided.
    for (int i = 0; i < spans.size() && i < maxLines; ++i) {
        QString line = text.mid(spans[i].first, spans[i].second);
        if (i == maxLines - 1 && spans.size() > maxLines)
            line = fm.elidedText(text.mid(spans[i].first), Qt::ElideRight, width);
        // Drops the space that a break between words leaves at the end of a line.
        lines << line.trimmed();
    }
    return lines;
}
}  // namespace

// Expects the width left after padding and dot, whereas labelLinesFor() takes the whole card width
// and subtracts the padding itself.
QStringList VarnuStatCard::subLinesFor(qreal textWidth) const {
    return statCardLines(m_sub, subFont(), textWidth, kStatCardSubMaxLines);
}

QStringList VarnuStatCard::labelLinesFor(qreal cardWidth) const {
    return statCardLines(m_label, labelFont(), cardWidth - 2 * Spacing::xxl,
                         kStatCardLabelMaxLines);
}

QStringList VarnuStatCard::labelLines() const {
    return labelLinesFor(cardRect().width());
}

QStringList VarnuStatCard::subLines() const {
    // The dot and its gap take 6 + 5 = 11 off the line. cardHeightFor() repeats this sum, and the
    // two must stay equal or the card is measured for other folds than it draws.
    const qreal textWidth = cardRect().width() - 2 * Spacing::xxl -
                            (m_showDot ? kStatCardDot + kStatCardDotSpacing : 0);
    return subLinesFor(textWidth);
}

// Adds up the steps paintEvent() walks down: padding, caption lines, gap, figure, gap, sub-lines,
// padding. Caption and sub-line count as at least one line each, so a card with an empty one is as
// tall as a card with a single line there.
qreal VarnuStatCard::cardHeightFor(qreal cardWidth) const {
    const QFontMetricsF lm(labelFont()), vm(valueFont()), sm(subFont());
    const qreal textWidth =
        cardWidth - 2 * Spacing::xxl - (m_showDot ? kStatCardDot + kStatCardDotSpacing : 0);
    const int subCount = std::max<int>(1, int(subLinesFor(textWidth).size()));
    const int labelCount = std::max<int>(1, int(labelLinesFor(cardWidth).size()));
    return Spacing::xxl + labelCount * lm.lineSpacing() + kStatCardFigureGap + vm.height() +
           Spacing::m + std::max(kStatCardDot, subCount * sm.lineSpacing()) + Spacing::xxl;
}

int VarnuStatCard::heightForWidth(int width) const {
    // The key is the widget's width, shadow margins included. They come off for measuring and go
    // back onto the height: with 20 on each side, a width of 264 measures a card of 224.
    if (const auto kept = m_heightForWidth.constFind(width); kept != m_heightForWidth.constEnd())
        return *kept;
    const QMargins m = contentsMargins();
    const int height =
        int(std::ceil(cardHeightFor(width - m.left() - m.right()))) + m.top() + m.bottom();
    // A window dragged wider asks for every width it passes: keep the last few only.
    if (m_heightForWidth.size() >= 16)
        m_heightForWidth.clear();
    m_heightForWidth.insert(width, height);
    return height;
}

bool VarnuStatCard::event(QEvent* event) {
    // These events can change the font metrics or the margins that the kept heights rest on. The
    // clearing comes before QWidget::event(), whose handling may lead to a new measurement.
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::ApplicationFontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
            m_heightForWidth.clear();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

QSize VarnuStatCard::sizeHint() const {
    const QMargins m = contentsMargins();
    const int w = int(kStatCardIdealWidth) + m.left() + m.right();
    return QSize(w, heightForWidth(w));
}

QSize VarnuStatCard::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    // Measured at 100, where the texts fold more than at 224, so the minimum height can exceed the
    // one from sizeHint().
    const int w = int(kStatCardMinWidth) + m.left() + m.right();
    return QSize(w, heightForWidth(w));
}

void VarnuStatCard::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::current();
    const Palette& pal = theme.palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    if (m_hero) {
        Shapes::shadow(p, card, kStatCardRadius, heroShadow(), true);
        Shapes::fill(p, card, kStatCardRadius, Brand::gradient(card.topLeft(), card.topRight()));
    } else {
        Shapes::shadow(p, card, kStatCardRadius, Shadow::card(theme.isDark()), true);
        Shapes::fill(p, card, kStatCardRadius, pal.bgElev);
        Shapes::strokeInside(p, card, kStatCardRadius, pal.border);
    }

    const QColor labelColour = m_hero ? withAlpha(Qt::white, 0.90) : pal.textMid;
    const QColor valueColour = m_hero ? QColor(Qt::white) : pal.text;
    const QColor ofColour = m_hero ? withAlpha(Qt::white, 0.72) : pal.textFaint;
    const QColor dotColour = m_hero ? QColor(Qt::white) : pal.success;
    const QColor subColour = m_hero ? withAlpha(Qt::white, 0.82) : pal.textDim;

    const qreal left = card.left() + Spacing::xxl;
    qreal y = card.top() + Spacing::xxl;

    const QFontMetricsF lm(labelFont());
    p.setFont(labelFont());
    p.setPen(labelColour);
    const QStringList labelLines = this->labelLines();
    for (const QString& line : labelLines) {
        // drawText() at a point takes the baseline, so the ascent is added to the top of the line.
        p.drawText(QPointF(left, y + lm.ascent()), line);
        y += lm.lineSpacing();
    }
    // An empty caption still moves down one line, the one cardHeightFor() counted for it; the
    // figure then keeps its place.
    if (labelLines.isEmpty())
        y += lm.lineSpacing();
    y += kStatCardFigureGap;

    // The figure row sits on the first baseline.
    const QFontMetricsF vm(valueFont());
    const qreal baseline = y + vm.ascent();
    p.setFont(valueFont());
    p.setPen(valueColour);
    p.drawText(QPointF(left, baseline), m_value);
    if (m_of) {
        // The advance is taken in the value font, tracking included, so the total follows the
        // figure as drawn.
        const qreal x = left + vm.horizontalAdvance(m_value) + Spacing::xs;
        p.setFont(ofFont());
        p.setPen(ofColour);
        p.drawText(QPointF(x, baseline), QStringLiteral("/ %1").arg(*m_of));
    }
    y += vm.height() + Spacing::m;

    const QFontMetricsF sm(subFont());
    qreal textLeft = left;
    const QStringList lines = subLines();
    if (m_showDot) {
        const qreal rowHeight = std::max<qreal>(1, lines.size()) * sm.lineSpacing();
        p.setPen(Qt::NoPen);
        p.setBrush(dotColour);
        // rowHeight is at least one line, so the minimum is one line's spacing and the dot is
        // centred on the first line, however many follow. With a spacing of 14 it starts (14 - 6)
        // / 2 = 4 below y.
        p.drawEllipse(QRectF(left, y + (std::min(rowHeight, sm.lineSpacing()) - kStatCardDot) / 2,
                             kStatCardDot, kStatCardDot));
        textLeft += kStatCardDot + kStatCardDotSpacing;
    }
    p.setFont(subFont());
    p.setPen(subColour);
    for (const QString& line : lines) {
        p.drawText(QPointF(textLeft, y + sm.ascent()), line);
        y += sm.lineSpacing();
    }
}

}  // namespace varnu
