/*
 * Lays out the end-of-session view as a centred column: a title, the reason, a box of output and a
 * row of buttons. The owner calls show() whenever the workspace or session changes; it stores the
 * press callback, rebuilds the buttons only if their list differs, and refills the texts. The
 * output box's visibility doubles as the record of whether there is output, which output() and
 * paintEvent() read back. fitOutput() sets the box's height after new text and after a resize, and
 * the panel itself paints the box's background behind the child widgets.
 */
#include "features/workspace/ui/SessionEndedPanel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace P = WorkspacePagePresentation;

namespace {
constexpr int kReasonMaxWidth = 460;
constexpr int kOutputMaxWidth = 560;
constexpr int kOutputMaxHeight = 200;
constexpr int kEndedButtonHeight = 28;

// A row that centres a widget while letting it grow up to its maximum width.
QHBoxLayout* centred(QWidget* widget) {
    auto* row = new QHBoxLayout;
    // The spacers have no stretch, so the widget takes the width first and they share only what
    // its maximum leaves over: in a 700-wide row a widget capped at 460 gets 120 on either side.
    row->addStretch(0);
    row->addWidget(widget, 1);
    row->addStretch(0);
    return row;
}

// A button of the ended panel: a label on a rounded shape, filled (primary) or outlined.
class EndedButtonWidget : public QAbstractButton {
public:
    EndedButtonWidget(const P::EndedButton& button, QWidget* parent)
        : QAbstractButton(parent), m_kind(button.kind) {
        setText(button.title);
        setAccessibleName(button.title);
        setObjectName(QStringLiteral("ended:") + button.title);
        setCursor(Qt::PointingHandCursor);
        setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
        followTheme(this);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 2 * Spacing::l,
                std::max(kEndedButtonHeight, metrics.height())};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& palette = currentPalette();
        // The half-pixel inset centres the 1-px outline on whole pixels and keeps it inside the
        // widget: a width of 100 is drawn from 0.5 to 99.5.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor label;
        switch (m_kind) {
            case P::EndedButton::Kind::primary:
                p.setPen(Qt::NoPen);
                p.setBrush(palette.text);
                label = palette.bg;
                break;
            case P::EndedButton::Kind::secondary:
                p.setPen(QPen(palette.border, 1));
                p.setBrush(Qt::NoBrush);
                label = palette.textMid;
                break;
            case P::EndedButton::Kind::danger:
                p.setPen(QPen(palette.danger, 1));
                p.setBrush(Qt::NoBrush);
                label = palette.danger;
                break;
        }
        p.drawRoundedRect(shape, Radius::control, Radius::control);
        // Text is drawn with the pen, and the primary shape has just switched it off, so it must
        // be set again here.
        p.setPen(label);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    P::EndedButton::Kind m_kind;
};
}  // namespace

SessionEndedPanel::SessionEndedPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sessionEndedPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::page, Spacing::page, Spacing::page, Spacing::page);
    column->setSpacing(Spacing::l);
    column->addStretch(1);
    auto* title = new ThemedLabel(P::kEndedTitle,
                                  VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::headline),
                                  Role::Text, this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title, 0, Qt::AlignHCenter);
    m_reason = new ThemedLabel({}, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline),
                               Role::TextMid, this);
    m_reason->setObjectName(QStringLiteral("endedReason"));
    m_reason->setWordWrap(true);
    m_reason->setAlignment(Qt::AlignHCenter);
    m_reason->setMaximumWidth(kReasonMaxWidth);
    column->addLayout(centred(m_reason));
    m_box = new QWidget(this);
    auto* boxLayout = new QVBoxLayout(m_box);
    // fitOutput() counts these same margins when it measures the text; change both together.
    boxLayout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    m_output = new QTextEdit(m_box);
    boxLayout->addWidget(m_output);
    m_output->setObjectName(QStringLiteral("endedOutput"));
    m_output->setReadOnly(true);
    m_output->setFrameShape(QFrame::NoFrame);
    m_output->setFont(VarnuFont::monospace(TypeScale::caption));
    m_output->setToolTip(P::kLastOutputHelp);
    m_output->setAccessibleName(P::kLastOutputHelp);
    // With no margin in the document, the padding round the text comes from the box's layout
    // alone.
    m_output->document()->setDocumentMargin(0);
    m_output->setAcceptRichText(false);
    m_output->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SlimScrollBars::apply(m_output);
    // The width cap lasts, while fitOutput() later replaces the height limit with a fixed height.
    m_box->setMaximumSize(kOutputMaxWidth, kOutputMaxHeight);
    m_box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addLayout(centred(m_box));
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(Spacing::m);
    m_buttons->setContentsMargins(0, Spacing::xs, 0, 0);
    column->addLayout(m_buttons);
    column->addStretch(1);
    applyTheme();
    followTheme(this, [this] { applyTheme(); });
}

// Fills the panel but does not put it on screen; the owner's stack does that. The name hides
// QWidget::show() for callers that use this type.
void SessionEndedPanel::show(const Workspace& workspace, const QList<P::EndedButton>& buttons,
                             std::function<void(SessionCommand)> onPress) {
    // Stored before the comparison, so buttons that are kept still call the newest callback.
    m_onPress = std::move(onPress);
    // An equal list leaves the widgets alone, so a refresh between press and release does not take
    // away the button being clicked.
    if (buttons != m_shownButtons) {
        m_shownButtons = buttons;
        // takeAt() hands over the layout item but not its widget, so each is deleted separately;
        // the stretches have no widget.
        while (QLayoutItem* item = m_buttons->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        m_buttons->addStretch(1);
        for (const P::EndedButton& button : buttons) {
            auto* widget = new EndedButtonWidget(button, this);
            connect(widget, &QAbstractButton::clicked, this, [this, command = button.command] {
                if (m_onPress)
                    m_onPress(command);
            });
            m_buttons->addWidget(widget);
        }
        m_buttons->addStretch(1);
    }
    m_reason->setText(P::endedReason(workspace));
    const std::optional<QString> output = P::endedOutput(workspace);
    // Setting the text again would lose the reader's scroll position and selection, so unchanged
    // output is left as it is.
    if (output && m_output->toPlainText() != *output)
        m_output->setPlainText(*output);
    m_box->setVisible(output.has_value());
    fitOutput();
}

QString SessionEndedPanel::reason() const {
    return m_reason->text();
}
std::optional<QString> SessionEndedPanel::output() const {
    // isHidden() reads the box's own flag, so the answer holds even while the whole panel is off
    // screen.
    if (m_box->isHidden())
        return std::nullopt;
    return m_output->toPlainText();
}

void SessionEndedPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitOutput();
}

void SessionEndedPanel::paintEvent(QPaintEvent*) {
    if (m_box->isHidden())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = currentPalette();
    const QRectF box = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(palette.border, 1));
    p.setBrush(palette.bgQuiet);
    p.drawRoundedRect(box, Radius::box, Radius::box);
}

// The output box is as tall as its text, up to its maximum; longer output scrolls.
void SessionEndedPanel::fitOutput() {
    const int width = std::min(kOutputMaxWidth, this->width() - 2 * Spacing::page);
    QTextDocument* document = m_output->document();
    // The wrapping width has to be set before the height is read. It is kept at zero or more
    // because a negative width turns wrapping off.
    document->setTextWidth(std::max(0, width - 2 * Spacing::l));
    // Rounded up so the last line is not clipped: 57.2 becomes 58. A text 300 tall ends at the 200
    // cap below.
    const int text = int(std::ceil(document->size().height()));
    m_box->setFixedHeight(std::min(kOutputMaxHeight, text + 2 * Spacing::m));
}

void SessionEndedPanel::applyTheme() {
    colourTextInput(m_output);
    colourTextInput(m_output->viewport());
    // The box's colours are read while painting, so a theme change needs a repaint.
    update();
}

}  // namespace varnu
