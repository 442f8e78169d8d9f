#include "design/ui/BillingWorking.h"

#include <QHBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/BillingSpinner.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kWorkingSpacing = 8;
constexpr qreal kWorkingSize = 12;
}  // namespace

BillingWorking::BillingWorking(const QString& label, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("billingWorking"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kWorkingSpacing);
    row->addWidget(new BillingSpinner(this), 0, Qt::AlignVCenter);
    auto* text = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, kWorkingSize),
                                 Role::TextDim, this);
    text->setObjectName(QStringLiteral("billingWorkingLabel"));
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

}  // namespace varnu
