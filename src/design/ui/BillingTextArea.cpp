#include "design/ui/BillingTextArea.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {
constexpr qreal kPlaceholderPadX = 11;
}  // namespace

BillingTextArea::BillingTextArea(const QString& label, const QString& placeholder,
                                 std::optional<int> limit, qreal minHeight, QWidget* parent)
    : BillingLabelledInput(label, limit, parent), m_placeholder(placeholder) {
    setObjectName(QStringLiteral("billingTextArea"));
    box()->setMinimumHeight(int(std::ceil(minHeight)));
    auto* boxLayout = new QVBoxLayout(box());
    boxLayout->setContentsMargins(Spacing::m, Spacing::xs, Spacing::m, Spacing::xs);
    m_edit = new QPlainTextEdit(box());
    m_edit->setObjectName(QStringLiteral("billingTextAreaEdit"));
    m_edit->setAccessibleName(label);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setAutoFillBackground(false);
    // The area asks for its least height: the editor's own wish (a scroll area's, some 190
    // pixels) made the page under it taller than the window shows, its buttons below the fold.
    // Given more room, it still takes it.
    m_edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // A description is prose, not code: Tab goes on to the next control, as in every other
    // field of the form, instead of typing a tab the person cannot leave by keyboard.
    m_edit->setTabChangesFocus(true);
    boxLayout->addWidget(m_edit);
    placeBox(1, m_edit, {m_edit, m_edit->viewport()});
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { edited(m_edit->toPlainText()); });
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
    box()->update();
}

bool BillingTextArea::isPlaceholderShown() const {
    return text().isEmpty() && !m_placeholder.isEmpty();
}

void BillingTextArea::paintBox(QPainter& p, const QRect& rect) const {
    if (!isPlaceholderShown())
        return;
    p.setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    p.setPen(currentPalette().textFaint);
    p.drawText(QRectF(rect).adjusted(kPlaceholderPadX, Spacing::m, -kPlaceholderPadX, -Spacing::m),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
}

}  // namespace varnu
