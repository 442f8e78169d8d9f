/*
 * Provides the labelled text field, the radio-style choice row and the checkbox of the settings
 * panes. The field row wraps a ready-made field and passes its edits on. The other two are buttons
 * that paint themselves, so each one's size functions and paintEvent() must use the same fonts,
 * gaps and paddings. A changed measure in one but not the other would clip or misplace text.
 */
#include "features/settings/ui/SettingsInputs.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/settings/ui/SettingsText.h"

namespace varnu {

namespace {
constexpr int kFieldSpacing = 6;
constexpr qreal kFieldLabelPoints = 13;

// Choice row.
constexpr qreal kRadio = 14;
constexpr qreal kRadioTop = 2;
constexpr qreal kDot = 6;
constexpr qreal kChoiceGap = 12;
constexpr qreal kChoicePadY = 8;
constexpr qreal kChoicePadX = 12;
constexpr qreal kChoiceTitlePoints = 13;
constexpr qreal kChoiceMonoPoints = 11;
constexpr qreal kChoiceLineGap = 2;
constexpr qreal kTrailingGap = 8;

// Checkbox.
constexpr qreal kBox = 14;
constexpr qreal kBoxTop = 1;
constexpr qreal kBoxRadius = 3;
constexpr qreal kBoxGap = 8;
constexpr qreal kCheckPoints = 12;
constexpr qreal kCheckMark = 9;

QFont checkboxFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, kCheckPoints);
}

// Measures wrapped checkbox text. The height of 1e6 stands for no limit. The width is kept at 1 or
// more, because callers subtract the box and gap first: a width of 10 would otherwise become 10 -
// 22 = -12.
QRectF textRectFor(const QString& text, qreal width) {
    const QFontMetricsF fm(checkboxFont());
    return fm.boundingRect(QRectF(0, 0, std::max<qreal>(1, width), 1e6),
                           Qt::TextWordWrap | Qt::AlignLeft, text);
}
}  // namespace

// Stacks the label, the field and, if given, a hint. The label text also becomes the field's name,
// so the two have to change together, as setLabel() does.
SettingsFieldRow::SettingsFieldRow(const QString& label, const QString& placeholder, bool secure,
                                   std::optional<QString> hint, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsFieldRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kFieldSpacing);
    m_label = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, kFieldLabelPoints),
                              Role::TextMid, this);
    column->addWidget(m_label);
    m_field = new VarnuField(this);
    m_field->setFieldName(label);
    m_field->setPlaceholder(placeholder);
    m_field->setSecure(secure);
    column->addWidget(m_field);
    if (hint)
        column->addWidget(new SettingsAside(*hint, this));
    // The row only forwards edits and keeps no copy of the text; text() reads it from the field.
    connect(m_field, &VarnuField::textEdited, this, &SettingsFieldRow::edited);
}

void SettingsFieldRow::setLabel(const QString& label) {
    m_label->setText(label);
    m_field->setFieldName(label);
}

QString SettingsFieldRow::text() const {
    return m_field->text();
}

void SettingsFieldRow::setText(const QString& text) {
    // Equal text is not written again, so the field is left untouched when nothing changes.
    if (m_field->text() != text)
        m_field->setText(text);
}

// The row is not checkable: a click runs the action but does not select the row. The owner decides
// on the selection and reports it through set().
SettingsChoiceRow::SettingsChoiceRow(const QString& title, std::optional<QString> subtitle,
                                     std::optional<QString> trailing, std::function<void()> action,
                                     QWidget* parent)
    : QAbstractButton(parent),
      m_title(title),
      m_subtitle(std::move(subtitle)),
      m_trailing(std::move(trailing)) {
    setObjectName(QStringLiteral("settingsChoiceRow"));
    setAccessibleName(title);
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    followTheme(this);
}

// The selection matters only for painting, so a repaint is enough and the layout is not disturbed.
void SettingsChoiceRow::set(bool selected, bool enabled) {
    m_selected = selected;
    setEnabled(enabled);
    update();
}

// The text block is never counted lower than the radio, 14 + 2 = 16, so with a padding of 8 above
// and below the row is at least 32 high. A title of 17 with a subtitle of 14 gives 17 + 2 + 14 +
// 16 = 49. The vertical policy is Fixed, so this is the height the row gets.
QSize SettingsChoiceRow::sizeHint() const {
    const QFontMetricsF title(VarnuFont::font(VarnuFont::Face::Regular, kChoiceTitlePoints));
    const QFontMetricsF mono(VarnuFont::monospace(kChoiceMonoPoints));
    qreal h = title.height();
    if (m_subtitle)
        h += kChoiceLineGap + mono.height();
    h = std::max(h, kRadio + kRadioTop);
    qreal w = kChoicePadX * 2 + kRadio + kChoiceGap + title.horizontalAdvance(m_title);
    if (m_trailing)
        w += kTrailingGap + mono.horizontalAdvance(*m_trailing);
    return QSize(int(std::ceil(w)), int(std::ceil(h + 2 * kChoicePadY)));
}

void SettingsChoiceRow::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF radio(kChoicePadX, kChoicePadY + kRadioTop, kRadio, kRadio);
    Shapes::strokeInside(p, radio, kRadio / 2, m_selected ? pal.text : pal.border);
    if (m_selected) {
        // Centres the dot in the ring. The ring starts at (12, 10) and is 14 wide, so its centre
        // is (19, 17) and the 6-wide dot starts at (16, 14).
        const QRectF dot(radio.center().x() - kDot / 2, radio.center().y() - kDot / 2, kDot, kDot);
        Shapes::fill(p, dot, kDot / 2, pal.text);
    }
    const QFont titleFont = VarnuFont::font(VarnuFont::Face::Regular, kChoiceTitlePoints);
    const QFont mono = VarnuFont::monospace(kChoiceMonoPoints);
    // QRectF::right() is the true edge, x plus width, so the text starts at 12 + 14 + 12 = 38.
    const qreal left = radio.right() + kChoiceGap;
    qreal right = width() - kChoicePadX;
    if (m_trailing) {
        const qreal tw = QFontMetricsF(mono).horizontalAdvance(*m_trailing);
        p.setFont(mono);
        p.setPen(pal.textDim);
        p.drawText(QRectF(right - tw, kChoicePadY, tw, QFontMetricsF(titleFont).height()),
                   Qt::AlignRight | Qt::AlignVCenter, *m_trailing);
        // The trailing text is placed first and the title gets what is left. In a row 300 wide
        // with a trailing text of 40, the right edge moves from 288 to 240, and the title is
        // elided at 240 - 38 = 202.
        right -= tw + kTrailingGap;
    }
    p.setFont(titleFont);
    p.setPen(isEnabled() ? pal.text : pal.textDim);
    const qreal th = QFontMetricsF(titleFont).height();
    p.drawText(QRectF(left, kChoicePadY, right - left, th), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, right - left));
    if (m_subtitle) {
        p.setFont(mono);
        p.setPen(pal.textDim);
        p.drawText(QRectF(left, kChoicePadY + th + kChoiceLineGap, right - left,
                          QFontMetricsF(mono).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, *m_subtitle);
    }
}

// Being checkable, the button flips its own state on a click, and paintEvent() reads it. The size
// policy announces that the height depends on the width, because the title may wrap.
SettingsCheckbox::SettingsCheckbox(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("settingsCheckbox"));
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    followTheme(this);
}

// A width of 200 leaves 200 - 22 = 178 for the text. The result is never below 15, the box plus
// its top offset, so a short line cannot cut the box off.
int SettingsCheckbox::heightForWidth(int width) const {
    const QRectF text = textRectFor(this->text(), width - kBox - kBoxGap);
    return int(std::ceil(std::max(text.height(), kBox + kBoxTop)));
}

QSize SettingsCheckbox::sizeHint() const {
    const QFontMetricsF fm(checkboxFont());
    // The spare pixel on top of the rounding keeps a title at its preferred width on one line. The
    // height is then asked for that same width.
    const int w = int(std::ceil(kBox + kBoxGap + fm.horizontalAdvance(text()))) + 1;
    return QSize(w, heightForWidth(w));
}

QSize SettingsCheckbox::minimumSizeHint() const {
    // Allows the checkbox to shrink to 62 by 15, well below the preferred width of a long title,
    // which then wraps.
    return QSize(int(kBox + kBoxGap) + 40, int(kBox + kBoxTop));
}

void SettingsCheckbox::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, kBoxTop, kBox, kBox);
    const bool on = isChecked();
    Shapes::fill(p, box, kBoxRadius, on ? pal.text : pal.bgQuiet);
    Shapes::strokeInside(p, box, kBoxRadius, on ? pal.text : pal.border);
    if (on) {
        // The check mark, drawn as two strokes in bgSoft.
        QPen pen(pal.bgSoft, 1.6);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        // The points are fractions of half the mark's size, so the mark scales with kCheckMark.
        // With the centre at (7, 8) and s = 4.5 it runs from (3.85, 8) down to (6.325, 10.475) and
        // up to (10.375, 5.3).
        const QPointF c = box.center();
        const qreal s = kCheckMark / 2;
        p.drawPolyline(QList<QPointF>{{c.x() - s * 0.7, c.y()},
                                      {c.x() - s * 0.15, c.y() + s * 0.55},
                                      {c.x() + s * 0.75, c.y() - s * 0.6}});
    }
    p.setFont(checkboxFont());
    p.setPen(pal.textMid);
    // The same offset, font and flags as in heightForWidth() and textRectFor(), so the text wraps
    // here just as it was measured.
    const qreal left = kBox + kBoxGap;
    p.drawText(QRectF(left, 0, width() - left, height()), Qt::TextWordWrap | Qt::AlignLeft, text());
}

}  // namespace varnu
