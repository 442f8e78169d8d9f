/*
 * Draws a small check box and sets it beside a label widget handed in by the caller. The box holds
 * the checked state; the row reads and sets it there and passes its `toggled` signal on. The row
 * also filters the key events of the buttons inside the label, so that Space on a link works the
 * box and Return opens the link.
 */
#include "features/auth/ui/AuthCheckbox.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kBox = 14;
constexpr qreal kRadius = 3;
// Box and label are both aligned to the top of the row, so this 1 moves the box down without
// moving the label.
constexpr int kBoxTop = 1;
}  // namespace

AuthCheckBox::AuthCheckBox(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(kBox, kBox);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    followTheme(this);
}

QSize AuthCheckBox::sizeHint() const {
    return {kBox, kBox};
}

void AuthCheckBox::paintEvent(QPaintEvent*) {
    const Palette& pal = Theme::current().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, kBox, kBox);
    const bool on = isChecked();
    // When checked, fill and border take the same colour, so the outline vanishes into a solid
    // square.
    Shapes::fill(p, r, kRadius, on ? pal.text : pal.bgQuiet);
    Shapes::strokeInside(p, r, kRadius, on ? pal.text : pal.border, 1.0);
    if (on) {
        p.setFont(VarnuFont::system(TypeScale::micro, QFont::DemiBold));
        p.setPen(pal.bgSoft);
        p.drawText(r, Qt::AlignCenter, QStringLiteral("✓"));
    }
}

AuthCheckbox::AuthCheckbox(QWidget* label, QWidget* parent)
    : QWidget(parent), m_box(new AuthCheckBox(this)) {
    auto* layout = BareBox::rowOf(this, Spacing::m);
    auto* boxColumn = new QVBoxLayout;
    boxColumn->setContentsMargins(0, kBoxTop, 0, 0);
    boxColumn->addWidget(m_box);
    // Takes up the spare height under the box, which keeps it level with the top of a label that
    // wraps to several lines.
    boxColumn->addStretch();
    layout->addLayout(boxColumn);
    layout->addWidget(label, 1, Qt::AlignTop);
    connect(m_box, &QAbstractButton::toggled, this, &AuthCheckbox::toggled);
    // The search is recursive but runs once: a link put into the label after this point keeps its
    // usual Space behaviour.
    for (QAbstractButton* link : label->findChildren<QAbstractButton*>())
        link->installEventFilter(this);
}

bool AuthCheckbox::eventFilter(QObject* watched, QEvent* event) {
    const bool press = event->type() == QEvent::KeyPress;
    if (press || event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* link = qobject_cast<QAbstractButton*>(watched);
        // The press, its auto-repeats and the release are all swallowed, even while the box is
        // disabled, so a plain Space never opens the link.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // Checked on the press: the link would open on the release.
            if (press && !key->isAutoRepeat() && m_box->isEnabled())
                m_box->click();
            return true;
        }
        if (link && press && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            // Consuming the key also stops it from travelling up to a parent that treats Return as
            // its default action.
            link->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool AuthCheckbox::isOn() const {
    return m_box->isChecked();
}

void AuthCheckbox::setOn(bool on) {
    // A real change emits `toggled` just as a click does; setting the value it already has emits
    // nothing.
    if (m_box->isChecked() != on)
        m_box->setChecked(on);
}

void AuthCheckbox::setBoxEnabled(bool enabled) {
    m_box->setEnabled(enabled);
}

}  // namespace varnu
