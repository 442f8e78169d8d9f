/*
 * Wraps a frameless QLineEdit in a widget that paints the background and border itself. The inner
 * edit holds the text and the keyboard focus; an event filter on it reports focus changes, which
 * drive the border, and catches Return. Text colours and font live in the edit and are pushed
 * there by applyTheme, while the border colour is worked out at each paint.
 */
#include "design/ui/VarnuField.h"

#include <utility>

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr int kHeight = 30;
constexpr qreal kBorder = 1;
constexpr int kMinWidth = 80;
}  // namespace

VarnuField::VarnuField(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this)) {
    setObjectName(QStringLiteral("varnuField"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Focus given to the field as a whole lands in the edit.
    setFocusProxy(m_edit);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
    layout->addWidget(m_edit);
    m_edit->setFrame(false);
    // The painted border shows the focus, so the macOS focus ring is turned off.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setObjectName(QStringLiteral("input"));
    m_edit->installEventFilter(this);
    // Every change the screen did not make itself is the person's: typing, pasting, and text
    // a screen reader or automation sets through the accessibility interface (which calls
    // QLineEdit::setText, and so never emits textEdited).
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // True only while setText runs, which is how the screen's own changes are told from the
        // person's.
        if (!m_settingText)
            Q_EMIT textEdited(text);
    });
    followTheme(this, [this] { applyTheme(); });
    applyTheme();
}

QString VarnuField::text() const {
    return m_edit->text();
}

void VarnuField::setText(const QString& text) {
    // QLineEdit::setText moves the cursor to the end and drops the selection and undo history, so
    // writing back the same text must not reach it.
    if (m_edit->text() == text)
        return;
    // textChanged is delivered before the edit's setText returns, so raising the flag around the
    // call is enough.
    m_settingText = true;
    m_edit->setText(text);
    m_settingText = false;
}

void VarnuField::setFieldName(const QString& name) {
    setAccessibleName(name);
    m_edit->setAccessibleName(name);
}

void VarnuField::setPlaceholder(const QString& placeholder) {
    m_edit->setPlaceholderText(placeholder);
}

void VarnuField::setSecure(bool secure) {
    m_edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void VarnuField::setFieldFont(std::optional<QFont> font) {
    m_font = std::move(font);
    applyTheme();
}

void VarnuField::setTint(std::optional<Role> tint) {
    if (m_tint == tint)
        return;
    // The tint affects only the painted border, so a repaint does without applyTheme.
    m_tint = tint;
    update();
}

void VarnuField::setEditable(bool editable) {
    if (m_editable == editable)
        return;
    m_editable = editable;
    // Disabling the focused edit would send the focus on to the next control, where a
    // second Return acts on something else: the focus is parked instead, and comes back
    // here once the field is editable again, unless the person put it somewhere meanwhile.
    if (!editable && window()->focusWidget() == m_edit) {
        m_refocus = true;
        m_edit->clearFocus();
    }
    // Comes after clearFocus when disabling and before setFocus when enabling, since a disabled
    // widget cannot take the focus.
    m_edit->setEnabled(editable);
    // The exchange uses up the flag on every return to editable, even when the focus is elsewhere
    // by then, so an old request cannot pull the focus back later.
    if (editable && std::exchange(m_refocus, false) && !window()->focusWidget())
        m_edit->setFocus(Qt::OtherFocusReason);
    applyTheme();
}

void VarnuField::setLocked(bool locked) {
    if (m_locked == locked)
        return;
    m_locked = locked;
    m_edit->setReadOnly(locked);
    applyTheme();
}

// Does nothing while the field is not editable; a locked field still takes the focus.
void VarnuField::focusField() {
    if (m_editable)
        m_edit->setFocus(Qt::OtherFocusReason);
}

// A tint outranks the focus: a tinted field keeps the same border whether focused or not.
Role VarnuField::borderRole() const {
    if (m_tint)
        return *m_tint;
    return m_focused ? Role::TextDim : Role::Border;
}

QSize VarnuField::sizeHint() const {
    return {200, kHeight};
}
QSize VarnuField::minimumSizeHint() const {
    return {kMinWidth, kHeight};
}

// Has to run again whenever the theme, the font, or the editable or locked state changes, because
// the edit keeps its own copy of the result.
void VarnuField::applyTheme() {
    const Palette& pal = Theme::current().palette();
    m_edit->setFont(m_font.value_or(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body)));
    QPalette qp = m_edit->palette();
    const QColor textColor = m_editable && !m_locked ? pal.text : pal.textMid;
    // The disabled group is set as well, so a field that is not editable shows these colours and
    // not the style's own disabled ones.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        qp.setColor(group, QPalette::Text, textColor);
        qp.setColor(group, QPalette::Base, Qt::transparent);
        qp.setColor(group, QPalette::Window, Qt::transparent);
        qp.setColor(group, QPalette::PlaceholderText, pal.textDim);
        qp.setColor(group, QPalette::Highlight, pal.selection);
        qp.setColor(group, QPalette::HighlightedText, pal.text);
    }
    m_edit->setPalette(qp);
    update();
}

bool VarnuField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // Only observed here: the event goes on to the edit, which needs it for its
                // cursor.
                m_focused = event->type() == QEvent::FocusIn;
                update();
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                // Enter on the keypad carries KeypadModifier, so that one is masked out. With
                // Shift, Control or another modifier the key is left to the edit.
                if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                    (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                    Q_EMIT submitted();
                    return true;  // handled here: the window's default action must not run too
                }
                break;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VarnuField::paintEvent(QPaintEvent*) {
    const Palette& pal = Theme::current().palette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // The fill goes first so that the border, drawn inside the same rectangle, stays on top.
    Shapes::fill(p, r, Radius::control, pal.bgQuiet);
    Shapes::strokeInside(p, r, Radius::control, pal.color(borderRole()), kBorder);
}

}  // namespace varnu
