/*
 * Builds the labelled one-line field, the multi-line text area and the segmented choice. In both
 * text inputs the editor is transparent and sits in a box widget that paints the fill and border,
 * asking its owner for the border role at each paint. An edit updates the counter, repaints the
 * box and then emits textChanged; an event filter on the editor tracks focus for the border. The
 * segments hold no state of their own: each reads the options and selection from its
 * BillingSegments, which reports clicks and waits for setSelection.
 */
#include "design/ui/BillingInputs.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "design/BillingFormat.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingProse.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kStackSpacing = 6;
constexpr int kLabelSpacing = 8;
constexpr qreal kLabelSize = 13;
constexpr qreal kCounterSize = 11;
constexpr qreal kTextSize = 13;
constexpr int kFieldPadX = 12;
constexpr int kFieldHeight = 30;
constexpr qreal kBoxRadius = 6;
constexpr int kEditorPadX = 8;
constexpr int kEditorPadY = 4;
// The placeholder is painted on the box, so these insets count from the box's edge, not the
// editor's. They exceed the editor padding by 3 across (11 - 8) and 4 down (8 - 4); change the two
// pairs together or the placeholder shifts against the typed text.
constexpr qreal kPlaceholderPadX = 11;
constexpr qreal kPlaceholderPadY = 8;
constexpr int kSegmentsPadding = 2;
constexpr int kSegmentsSpacing = 2;
// Equals the segment radius plus the padding (6 + 2), which keeps the outline's corners concentric
// with those of a segment at the edge.
constexpr qreal kSegmentsRadius = 8;
constexpr qreal kSegmentRadius = 6;
constexpr qreal kSegmentPadX = 12;
constexpr int kSegmentMinHeight = 28;

// Starts from the editor's own palette so that roles not named here keep their values. Base and
// Window are transparent because the box behind paints the fill, and in the text area the
// placeholder too; an opaque editor would cover them.
void colourEditor(QWidget* editor) {
    const Palette& pal = currentPalette();
    QPalette qp = editor->palette();
    qp.setColor(QPalette::Base, Qt::transparent);
    qp.setColor(QPalette::Window, Qt::transparent);
    qp.setColor(QPalette::Text, pal.text);
    qp.setColor(QPalette::PlaceholderText, pal.textFaint);
    qp.setColor(QPalette::Highlight, pal.selection);
    qp.setColor(QPalette::HighlightedText, pal.text);
    editor->setPalette(qp);
}
}  // namespace

BillingLabelRow::BillingLabelRow(const QString& label, std::optional<int> limit, QWidget* parent)
    : QWidget(parent), m_limit(limit) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kLabelSpacing);
    auto* title = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, kLabelSize),
                                  Role::TextMid, this);
    title->setObjectName(QStringLiteral("billingInputLabel"));
    row->addWidget(title, 0, Qt::AlignBaseline);
    row->addStretch(1);
    // Without a limit no counter is made and m_counter stays null, so callers of counter() must
    // check it.
    if (m_limit) {
        m_counter =
            new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, kCounterSize),
                            Role::TextFaint, this);
        m_counter->setObjectName(QStringLiteral("billingInputCounter"));
        row->addWidget(m_counter, 0, Qt::AlignBaseline);
    }
    // Gives the counter its text and role for an empty input, before any edit arrives.
    setText(QString());
}

void BillingLabelRow::setText(const QString& text) {
    if (!m_counter)
        return;
    m_counter->setText(BillingInput::counter(text, m_limit));
    m_counter->setRole(BillingInput::counterRole(text, m_limit));
}

// The rounded box behind the one-line field.
class BillingInputBox : public QWidget {
public:
    // The field is also the Qt parent and so owns the box, which keeps the back pointer valid for
    // as long as the box can paint.
    explicit BillingInputBox(BillingField* field) : QWidget(field), m_field(field) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        Shapes::fill(p, rect(), kBoxRadius, pal.bgQuiet);
        // Stroked after the fill, which would otherwise cover the border.
        Shapes::strokeInside(p, rect(), kBoxRadius, pal.color(m_field->borderRole()));
    }

private:
    BillingField* m_field;
};

BillingField::BillingField(const QString& label, const QString& placeholder,
                           std::optional<int> limit, std::optional<QString> hint, QWidget* parent)
    : QWidget(parent), m_limit(limit) {
    setObjectName(QStringLiteral("billingField"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kStackSpacing);
    m_labelRow = new BillingLabelRow(label, limit, this);
    stack->addWidget(m_labelRow);

    m_box = new BillingInputBox(this);
    m_box->setFixedHeight(kFieldHeight);
    auto* boxRow = new QHBoxLayout(m_box);
    boxRow->setContentsMargins(kFieldPadX, 0, kFieldPadX, 0);
    m_edit = new QLineEdit(m_box);
    m_edit->setObjectName(QStringLiteral("billingFieldEdit"));
    m_edit->setAccessibleName(label);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(VarnuFont::font(VarnuFont::Face::Regular, kTextSize));
    // Focus goes to the line edit, not to this widget, so its focus events have to be watched from
    // outside.
    m_edit->installEventFilter(this);
    boxRow->addWidget(m_edit);
    stack->addWidget(m_box);

    // Tests whether a hint was given, not whether it has text: an empty string still adds the
    // aside.
    if (hint) {
        auto* aside = new BillingAside(*hint, this);
        aside->setObjectName(QStringLiteral("billingFieldHint"));
        stack->addWidget(aside);
    }
    // Giving focus to the field, by code or by a label's buddy, lands in the editor.
    setFocusProxy(m_edit);
    // The counter and border are brought up to date before the signal goes out, so a listener sees
    // the field already in its new state.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_labelRow->setText(text);
        m_box->update();
        Q_EMIT textChanged(text);
    });
    applyColours();
    // The editor keeps a copy of the colours in its QPalette, which must be rebuilt for a new
    // theme. The box reads the palette as it paints and needs only a repaint.
    followTheme(this, [this] {
        applyColours();
        m_box->update();
    });
}

QString BillingField::text() const {
    return m_edit->text();
}

void BillingField::setText(const QString& text) {
    // Setting equal text would still move the cursor and drop the undo history, which matters when
    // a caller writes back what it has just been told.
    if (text != m_edit->text())
        m_edit->setText(text);
}

void BillingField::setPlaceholder(const QString& placeholder) {
    m_edit->setPlaceholderText(placeholder);
}

// Worked out from the live text on each call, so there is no stored over-limit flag to keep in
// step; whatever changes the text or focus must repaint the box.
Role BillingField::borderRole() const {
    return BillingInput::borderRole(BillingInput::isOver(text(), m_limit), m_focused);
}

void BillingField::applyColours() {
    colourEditor(m_edit);
}

bool BillingField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        m_box->update();
    }
    // The event is only observed: the base returns false, so the editor still receives it and
    // handles focus as usual.
    return QWidget::eventFilter(watched, event);
}

// The rounded box behind the editor, with the placeholder drawn under the transparent
// editor while the text is empty.
class BillingEditorBox : public QWidget {
public:
    explicit BillingEditorBox(BillingTextArea* area) : QWidget(area), m_area(area) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        Shapes::fill(p, rect(), kBoxRadius, pal.bgQuiet);
        Shapes::strokeInside(p, rect(), kBoxRadius, pal.color(m_area->borderRole()));
        // Asked at each paint, so the box must be repainted whenever the text or the placeholder
        // changes.
        if (m_area->isPlaceholderShown()) {
            p.setFont(VarnuFont::font(VarnuFont::Face::Regular, kTextSize));
            p.setPen(pal.textFaint);
            // The insets come off all four sides: a box of 200 x 80 leaves 178 x 64 for the text,
            // which wraps within that width.
            p.drawText(QRectF(rect()).adjusted(kPlaceholderPadX, kPlaceholderPadY,
                                               -kPlaceholderPadX, -kPlaceholderPadY),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_area->placeholder());
        }
    }

private:
    BillingTextArea* m_area;
};

BillingTextArea::BillingTextArea(const QString& label, const QString& placeholder,
                                 std::optional<int> limit, qreal minHeight, QWidget* parent)
    : QWidget(parent), m_limit(limit), m_placeholder(placeholder) {
    setObjectName(QStringLiteral("billingTextArea"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kStackSpacing);
    m_labelRow = new BillingLabelRow(label, limit, this);
    stack->addWidget(m_labelRow);

    m_box = new BillingEditorBox(this);
    // Rounded up so that the box is never shorter than asked: 72.5 gives 73.
    m_box->setMinimumHeight(int(std::ceil(minHeight)));
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(kEditorPadX, kEditorPadY, kEditorPadX, kEditorPadY);
    m_edit = new QPlainTextEdit(m_box);
    m_edit->setObjectName(QStringLiteral("billingTextAreaEdit"));
    m_edit->setAccessibleName(label);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(VarnuFont::font(VarnuFont::Face::Regular, kTextSize));
    // The viewport is the widget the text is painted on, and it fills its own background apart
    // from the frame around it. Both fills are off to let the box show through.
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setAutoFillBackground(false);
    m_edit->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    boxLayout->addWidget(m_edit);
    // The stretch gives spare height to the box, while the label row keeps its own.
    stack->addWidget(m_box, 1);
    setFocusProxy(m_edit);
    // QPlainTextEdit's signal carries no text, so it is fetched once here and shared by the
    // counter and the listeners.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_edit->toPlainText();
        m_labelRow->setText(text);
        m_box->update();
        Q_EMIT textChanged(text);
    });
    applyColours();
    followTheme(this, [this] {
        applyColours();
        m_box->update();
    });
}

QString BillingTextArea::text() const {
    return m_edit->toPlainText();
}

void BillingTextArea::setText(const QString& text) {
    // setPlainText resets the cursor and undo history and signals a change even for the same text.
    // The check lets a listener write the current text back without starting the cycle again.
    if (text != m_edit->toPlainText())
        m_edit->setPlainText(text);
}

void BillingTextArea::setPlaceholder(const QString& placeholder) {
    m_placeholder = placeholder;
    // The placeholder is not the editor's own, so nothing else would repaint it.
    m_box->update();
}

bool BillingTextArea::isPlaceholderShown() const {
    return text().isEmpty() && !m_placeholder.isEmpty();
}

Role BillingTextArea::borderRole() const {
    return BillingInput::borderRole(BillingInput::isOver(text(), m_limit), m_focused);
}

void BillingTextArea::applyColours() {
    colourEditor(m_edit);
    // The viewport is a widget of its own, so it is given the same palette as the editor around
    // it.
    colourEditor(m_edit->viewport());
}

// Follows focus as the one-line field does: m_focused takes its value from the latest focus event
// of the editor, and the box is repainted to show the border that goes with it.
bool BillingTextArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        m_box->update();
    }
    return QWidget::eventFilter(watched, event);
}

// One segment: a plain button whose label is the title, on the selection fill when chosen.
class BillingSegmentButton : public QAbstractButton {
public:
    BillingSegmentButton(BillingSegments* owner, int index)
        : QAbstractButton(owner), m_owner(owner), m_index(index) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    bool isChosen() const {
        // An invalid selection matches nothing, so no segment is chosen. Otherwise values are
        // compared, not positions, and options with equal values would all show as chosen.
        return m_owner->m_selection.isValid() &&
               m_owner->m_selection == m_owner->m_options.at(m_index).first;
    }
    QFont labelFont() const {
        return VarnuFont::font(isChosen() ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular,
                               kTextSize);
    }
    QSize sizeHint() const override {
        // Wide enough for the heavier face, so a change of selection never moves anything.
        const QFontMetricsF fm(VarnuFont::font(VarnuFont::Face::SemiBold, kTextSize));
        const QString title = m_owner->m_options.at(m_index).second;
        // An advance of 50.3 gives 50.3 + 24 = 74.3, rounded up to 75; a font height of 16 is
        // raised to the minimum of 28.
        return QSize(int(std::ceil(fm.horizontalAdvance(title) + 2 * kSegmentPadX)),
                     std::max(kSegmentMinHeight, int(std::ceil(fm.height()))));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        const bool chosen = isChosen();
        // A segment that is not chosen paints no fill, leaving whatever is behind it in view.
        if (chosen)
            Shapes::fill(p, rect(), kSegmentRadius, pal.selected);
        p.setFont(labelFont());
        p.setPen(chosen ? pal.text : pal.textMid);
        p.drawText(rect(), Qt::AlignCenter, m_owner->m_options.at(m_index).second);
    }

private:
    BillingSegments* m_owner;
    int m_index;
};

// The buttons are made once, from the options given here. Each keeps only its index into
// m_options, so that list must not shrink or change order afterwards.
BillingSegments::BillingSegments(QList<Option> options, QVariant selection, bool enabled,
                                 QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_selection(std::move(selection)) {
    setObjectName(QStringLiteral("billingSegments"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kSegmentsPadding, kSegmentsPadding, kSegmentsPadding, kSegmentsPadding);
    row->setSpacing(kSegmentsSpacing);
    // Holds the widget at the size its layout asks for. Segments 75 and 60 wide give 2 + 75 + 2 +
    // 60 + 2 = 141.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < m_options.size(); ++i) {
        auto* button = new BillingSegmentButton(this, i);
        button->setObjectName(QStringLiteral("billingSegment%1").arg(i));
        button->setAccessibleName(m_options.at(i).second);
        const QVariant value = m_options.at(i).first;
        // The value is captured by copy because the handler outlives the loop. A click only
        // reports: m_selection stays as it is until the caller uses setSelection.
        connect(button, &QAbstractButton::clicked, this, [this, value] { Q_EMIT selected(value); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        m_buttons << button;
    }
    setSegmentsEnabled(enabled);
    followTheme(this, [this] {
        for (auto* b : m_buttons)
            b->update();
    });
}

// Emits nothing, so it can be called from a handler of selected without a loop. A value that
// matches no option leaves every segment unchosen. All buttons repaint, as both the old and the
// new choice change their look; their sizes do not depend on the selection.
void BillingSegments::setSelection(const QVariant& value) {
    m_selection = value;
    for (auto* b : m_buttons)
        b->update();
}

void BillingSegments::setSegmentsEnabled(bool enabled) {
    // A disabled button emits no clicked, which keeps selected silent too.
    for (auto* b : m_buttons)
        b->setEnabled(enabled);
}

void BillingSegments::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted by the container beneath its buttons; the 2 pt padding keeps a chosen segment's fill
    // off this line.
    Shapes::strokeInside(p, rect(), kSegmentsRadius, currentPalette().border);
}

}  // namespace varnu
