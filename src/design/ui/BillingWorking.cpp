/*
 * Puts a spinner and a dim label in one row, and offers no method to change the label later.
 */
#include "design/ui/BillingWorking.h"

#include <QHBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

BillingWorking::BillingWorking(const QString& label, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("billingWorking"));
    auto* row = BareBox::rowOf(this, Spacing::m);
    // Needs no start call: the spinner sets its timer going when it is shown.
    row->addWidget(new BillingSpinner(this), 0, Qt::AlignVCenter);
    auto* text = new ThemedLabel(
        label, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote), Role::TextDim, this);
    text->setObjectName(QStringLiteral("billingWorkingLabel"));
    row->addWidget(text, 0, Qt::AlignVCenter);
    // Absorbs spare width so the pair stays together.
    row->addStretch(1);
}

}  // namespace varnu
