/*
 * Holds the frame shared by the labelled text inputs, while a subclass supplies the editor. The
 * subclass builds its editor inside box(), calls placeBox once, and reports each change through
 * edited. Text and focus changes repaint the box, which asks borderRole for its colour.
 */
#include "design/ui/BillingLabelledInput.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingLabelRow.h"
#include "design/ui/Themed.h"

namespace varnu {

// The rounded box behind the editor.
class BillingInputBox : public QWidget {
public:
    explicit BillingInputBox(BillingLabelledInput* input) : QWidget(input), m_input(input) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        Shapes::fill(p, rect(), Radius::control, pal.bgQuiet);
        Shapes::strokeInside(p, rect(), Radius::control, pal.color(m_input->borderRole()));
        m_input->paintBox(p, rect());
    }

private:
    BillingLabelledInput* m_input;
};

BillingLabelledInput::BillingLabelledInput(const QString& label, std::optional<int> limit,
                                           QWidget* parent)
    : QWidget(parent), m_limit(limit) {
    m_stack = BareBox::columnOf(this, Spacing::s);
    m_labelRow = new BillingLabelRow(label, limit, this);
    m_stack->addWidget(m_labelRow);
    // Not in the stack yet: the box has no place in the layout until the subclass calls placeBox.
    m_box = new BillingInputBox(this);
}

void BillingLabelledInput::placeBox(int stretch, QWidget* editor, QList<QWidget*> coloured) {
    m_editor = editor;
    m_coloured = std::move(coloured);
    editor->installEventFilter(this);
    m_stack->addWidget(m_box, stretch);
    setFocusProxy(editor);
    applyColours();
    // The editors hold copies of the theme's colours and must be given new ones; the box only
    // needs a repaint.
    followTheme(this, [this] {
        applyColours();
        m_box->update();
    });
}

void BillingLabelledInput::edited(const QString& text) {
    m_labelRow->setText(text);
    m_box->update();
    Q_EMIT textChanged(text);
}

Role BillingLabelledInput::borderRole() const {
    // currentText is pure virtual and reads the subclass's editor, so this must not be called
    // before that editor exists.
    return BillingInput::borderRole(BillingInput::isOver(currentText(), m_limit), m_focused);
}

void BillingLabelledInput::applyColours() {
    for (QWidget* w : m_coloured)
        colourTextInput(w);
}

bool BillingLabelledInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        m_box->update();
    }
    // Passes the event on, so the editor still handles its own focus.
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnu
