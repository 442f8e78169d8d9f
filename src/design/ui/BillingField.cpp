/*
 * Builds a one-line input on top of BillingLabelledInput, which supplies the label row, the box
 * and the border rules. The constructor puts a QLineEdit in the box, hands it to placeBox, then
 * sends each text change to edited, which refreshes the counter and border and emits the signal.
 */
#include "design/ui/BillingField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingProse.h"

namespace varnu {

namespace {
constexpr int kFieldHeight = 30;
}  // namespace

BillingField::BillingField(const QString& label, const QString& placeholder,
                           std::optional<int> limit, std::optional<QString> hint, QWidget* parent)
    : BillingLabelledInput(label, limit, parent) {
    setObjectName(QStringLiteral("billingField"));
    box()->setFixedHeight(kFieldHeight);
    auto* boxRow = new QHBoxLayout(box());
    boxRow->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
    m_edit = new QLineEdit(box());
    m_edit->setObjectName(QStringLiteral("billingFieldEdit"));
    m_edit->setAccessibleName(label);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body));
    boxRow->addWidget(m_edit);
    // Must come before the hint is added, since this call puts the box in the stack and the order
    // there is the order on screen.
    placeBox(0, m_edit, {m_edit});

    if (hint) {
        auto* aside = new BillingAside(*hint, this);
        aside->setObjectName(QStringLiteral("billingFieldHint"));
        stack()->addWidget(aside);
    }
    connect(m_edit, &QLineEdit::textChanged, this, &BillingField::edited);
}

QString BillingField::text() const {
    return m_edit->text();
}

void BillingField::setText(const QString& text) {
    // QLineEdit::setText moves the cursor to the end and clears the undo history, so equal text is
    // left alone.
    if (text != m_edit->text())
        m_edit->setText(text);
}

void BillingField::setPlaceholder(const QString& placeholder) {
    m_edit->setPlaceholderText(placeholder);
}

}  // namespace varnu
