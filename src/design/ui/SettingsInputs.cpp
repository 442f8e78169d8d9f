/*
 * Provides the inputs of a settings page: a labelled text field, a row for one option of a choice,
 * and a checkbox. The field row wraps a VarnuField and passes its textEdited signal on as edited.
 * The choice row paints itself, so sizeHint and paintEvent must keep using the same fonts and
 * gaps, or the text no longer fits the row. A click on it leaves the selection alone and runs the
 * caller's action; the mark moves when the caller calls set.
 */
#include "design/ui/SettingsInputs.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/SettingsText.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"

namespace varnu {

namespace {

// Choice row.
constexpr qreal kRadio = 14;
// Pushes the mark 2 down from the top of the title's line; sizeHint has to count it too.
constexpr qreal kRadioTop = 2;
constexpr qreal kSettingsInputsDot = 6;

// Checkbox.
constexpr qreal kSettingsCheckBox = 14;
constexpr qreal kSettingsCheckBoxRadius = 3;
constexpr qreal kSettingsCheckPoints = 12;
}  // namespace

SettingsFieldRow::SettingsFieldRow(const QString& label, const QString& placeholder, bool secure,
                                   std::optional<QString> hint, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsFieldRow"));
    auto* column = BareBox::columnOf(this, Spacing::s);
    m_label = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                              Role::TextMid, this);
    column->addWidget(m_label);
    m_field = new VarnuField(this);
    // The visible label is a separate widget, so the field is given the same name; setLabel keeps
    // the two equal.
    m_field->setFieldName(label);
    m_field->setPlaceholder(placeholder);
    m_field->setSecure(secure);
    column->addWidget(m_field);
    if (hint)
        column->addWidget(new SettingsAside(*hint, this));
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
    // Equal text is skipped, so a caller that writes back each edited value doesn't set the field
    // again on every keystroke.
    if (m_field->text() != text)
        m_field->setText(text);
}

SettingsChoiceRow::SettingsChoiceRow(const QString& title, std::optional<QString> subtitle,
                                     std::optional<QString> trailing, std::function<void()> action,
                                     QWidget* parent)
    : QAbstractButton(parent),
      m_title(title),
      m_subtitle(std::move(subtitle)),
      m_trailing(std::move(trailing)) {
    setObjectName(QStringLiteral("settingsChoiceRow"));
    setAccessibleName(title);
    // A click can't toggle the row by itself: the selection is m_selected, which changes only
    // through set.
    setCheckable(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Calling an empty std::function throws, so without an action nothing is connected and a click
    // has no effect here.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    followTheme(this);
}

void SettingsChoiceRow::set(bool selected, bool enabled) {
    m_selected = selected;
    setEnabled(enabled);
    // m_selected is a plain member, so a change of selection alone would not schedule a repaint.
    update();
}

QSize SettingsChoiceRow::sizeHint() const {
    const QFontMetricsF title(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    const QFontMetricsF mono(VarnuFont::monospace(TypeScale::caption));
    qreal h = title.height();
    if (m_subtitle)
        h += Spacing::xxs + mono.height();
    // The mark needs 14 + 2 = 16 of height, so a lower line of text must not set the row's height.
    h = std::max(h, kRadio + kRadioTop);
    // Padding on both sides, the mark, the gap after it and the title: with Spacing::l at 12, a
    // title 100 wide needs 24 + 14 + 12 + 100 = 150 before any trailing text.
    qreal w = Spacing::l * 2 + kRadio + Spacing::l + title.horizontalAdvance(m_title);
    if (m_trailing)
        w += Spacing::m + mono.horizontalAdvance(*m_trailing);
    return QSize(int(std::ceil(w)), int(std::ceil(h + 2 * Spacing::m)));
}

void SettingsChoiceRow::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF radio(Spacing::l, Spacing::m + kRadioTop, kRadio, kRadio);
    Shapes::strokeInside(p, radio, kRadio / 2, m_selected ? pal.text : pal.border);
    if (m_selected) {
        // Centred in the mark: a dot of 6 in a circle of 14 leaves 4 on each side.
        const QRectF dot(radio.center().x() - kSettingsInputsDot / 2,
                         radio.center().y() - kSettingsInputsDot / 2, kSettingsInputsDot,
                         kSettingsInputsDot);
        Shapes::fill(p, dot, kSettingsInputsDot / 2, pal.text);
    }
    const QFont titleFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
    const QFont mono = VarnuFont::monospace(TypeScale::caption);
    const qreal left = radio.right() + Spacing::l;
    qreal right = width() - Spacing::l;
    // The trailing text goes first because it takes its width and a gap off `right`, and the title
    // is then elided to what remains.
    if (m_trailing) {
        const qreal tw = QFontMetricsF(mono).horizontalAdvance(*m_trailing);
        p.setFont(mono);
        p.setPen(pal.textDim);
        // The box has the height of the title's line, not of the row, so the smaller text is
        // centred on the title even when there is a subtitle.
        p.drawText(QRectF(right - tw, Spacing::m, tw, QFontMetricsF(titleFont).height()),
                   Qt::AlignRight | Qt::AlignVCenter, *m_trailing);
        right -= tw + Spacing::m;
    }
    p.setFont(titleFont);
    p.setPen(isEnabled() ? pal.text : pal.textDim);
    const qreal th = QFontMetricsF(titleFont).height();
    p.drawText(QRectF(left, Spacing::m, right - left, th), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(m_title, Qt::ElideRight, right - left));
    if (m_subtitle) {
        p.setFont(mono);
        p.setPen(pal.textDim);
        p.drawText(QRectF(left, Spacing::m + th + Spacing::xxs, right - left,
                          QFontMetricsF(mono).height()),
                   Qt::AlignLeft | Qt::AlignVCenter, *m_subtitle);
    }
}

SettingsCheckbox::SettingsCheckbox(const QString& title, QWidget* parent)
    : KitCheckbox(
          title,
          {kSettingsCheckBox, kSettingsCheckBoxRadius, kSettingsCheckPoints, Role::TextMid, 0},
          std::nullopt, parent) {
    setObjectName(QStringLiteral("settingsCheckbox"));
}

}  // namespace varnu
