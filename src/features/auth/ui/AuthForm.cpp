/*
 * Builds the rows of signed-out forms and gives their screens common key and focus handling. The
 * column creates each row, appends it in call order and returns the pointer the screen needs
 * later. A view derived from AuthFormView hands its page to `fill`; key and show events then reach
 * the screen through the two hooks it implements.
 */
#include "features/auth/ui/AuthForm.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/VarnuField.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/AuthShell.h"

namespace varnu {

// The input has no parent yet, so the caller must place it in a layout or own it.
VarnuField* authInput(const AuthInputOptions& options) {
    auto* input = new VarnuField;
    input->setObjectName(QString::fromLatin1(options.name));
    if (!options.placeholder.isEmpty())
        input->setPlaceholder(options.placeholder);
    if (options.secure)
        input->setSecure(true);
    if (options.monospace)
        input->setFieldFont(VarnuFont::monospace(*options.monospace));
    return input;
}

// The layout is built on `m_widget`, so `m_widget` must stay declared before `m_layout`. The
// widget starts without a parent, and this class does not delete it: whoever places it takes it
// over.
AuthFormColumn::AuthFormColumn(int spacing)
    : m_widget(new QWidget), m_layout(new QVBoxLayout(m_widget)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
}

VarnuField* AuthFormColumn::addInput(const QString& label, const AuthInputOptions& options,
                                     const QString& hint, AuthField** frame) {
    VarnuField* input = authInput(options);
    auto* field = new AuthField(label, input);
    // An empty string would count as a hint in `setHint` and show a blank line, so it is not
    // passed on.
    if (!hint.isEmpty())
        field->setHint(hint);
    m_layout->addWidget(field);
    if (frame)
        *frame = field;
    return input;
}

AuthNote* AuthFormColumn::addNote(Tone tone, const char* name, const QString& text,
                                  QWidget* trailing) {
    auto* note = new AuthNote(tone, text, trailing);
    note->setObjectName(QString::fromLatin1(name));
    m_layout->addWidget(note);
    return note;
}

AuthInkButton* AuthFormColumn::addSubmit(const QString& title, const QString& busyTitle,
                                         const char* name, int topSpace) {
    auto* button = new AuthInkButton(title);
    button->setBusyTitle(busyTitle);
    // The name must be set before wrapping, since `withTopSpace` derives the wrapper's name from
    // it: "submit" gives "submitBox".
    button->setObjectName(QString::fromLatin1(name));
    // With a top space the layout holds the wrapper, while the caller still gets the button
    // itself.
    m_layout->addWidget(topSpace > 0 ? withTopSpace(button, topSpace) : button);
    return button;
}

AuthTextButton* AuthFormColumn::addLink(const QString& title, const char* name, int topSpace) {
    auto* button = new AuthTextButton(title);
    button->setObjectName(QString::fromLatin1(name));
    addLeading(button, topSpace);
    return button;
}

void AuthFormColumn::addLeading(QWidget* widget, int topSpace) {
    // The alignment keeps the widget at its own width instead of stretching it across the column.
    m_layout->addWidget(topSpace > 0 ? withTopSpace(widget, topSpace) : widget, 0, Qt::AlignLeft);
}

void AuthFormColumn::add(QWidget* widget) {
    m_layout->addWidget(widget);
}

AuthFormView::AuthFormView(const char* name, ArrivalFocus arrival, QWidget* parent)
    : QWidget(parent), m_arrival(arrival) {
    setObjectName(QString::fromLatin1(name));
}

// Call it once: a widget takes a single layout, so a second page would not be placed.
void AuthFormView::fill(QWidget* page) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

void AuthFormView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && submitFromKey())
        return;
    // When the hook declines, the base class ignores the key and it goes on to the parent widget.
    QWidget::keyPressEvent(event);
}

void AuthFormView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // With `firstShow` the second show finds `m_arrived` set and leaves the focus alone;
    // `everyShow` moves it each time.
    if (m_arrival == ArrivalFocus::everyShow || !m_arrived) {
        m_arrived = true;
        focusOnArrival();
    }
}

}  // namespace varnu
