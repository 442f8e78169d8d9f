#include "design/ui/BillingTextArea.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "design/BillingFormat.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingLabelRow.h"
#include "design/ui/BillingProse.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kStackSpacing = 6;
constexpr qreal kTextSize = 13;
constexpr qreal kBoxRadius = 6;
constexpr int kEditorPadX = 8;
constexpr int kEditorPadY = 4;
constexpr qreal kPlaceholderPadX = 11;
constexpr qreal kPlaceholderPadY = 8;
}  // namespace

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
        if (m_area->isPlaceholderShown()) {
            p.setFont(VarnuFont::font(VarnuFont::Face::Regular, kTextSize));
            p.setPen(pal.textFaint);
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
    m_box->setMinimumHeight(int(std::ceil(minHeight)));
    auto* boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(kEditorPadX, kEditorPadY, kEditorPadX, kEditorPadY);
    m_edit = new QPlainTextEdit(m_box);
    m_edit->setObjectName(QStringLiteral("billingTextAreaEdit"));
    m_edit->setAccessibleName(label);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(VarnuFont::font(VarnuFont::Face::Regular, kTextSize));
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setAutoFillBackground(false);
    m_edit->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    boxLayout->addWidget(m_edit);
    stack->addWidget(m_box, 1);
    setFocusProxy(m_edit);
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
    if (text != m_edit->toPlainText())
        m_edit->setPlainText(text);
}

void BillingTextArea::setPlaceholder(const QString& placeholder) {
    m_placeholder = placeholder;
    m_box->update();
}

bool BillingTextArea::isPlaceholderShown() const {
    return text().isEmpty() && !m_placeholder.isEmpty();
}

Role BillingTextArea::borderRole() const {
    return BillingInput::borderRole(BillingInput::isOver(text(), m_limit), m_focused);
}

void BillingTextArea::applyColours() {
    colourTextInput(m_edit);
    colourTextInput(m_edit->viewport());
}

bool BillingTextArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_focused = event->type() == QEvent::FocusIn;
        m_box->update();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace varnu
