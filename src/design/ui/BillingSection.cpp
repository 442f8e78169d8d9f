#include "design/ui/BillingSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/BillingProse.h"

namespace varnu {

namespace {
constexpr int kRowSpacing = 12;
constexpr int kHeaderSpacing = 8;
constexpr int kMinSpacer = 8;
constexpr qreal kTitleSize = 11;
}  // namespace

BillingSection::BillingSection(const QString& title, std::optional<QString> note, QWidget* content,
                               QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("billingSection"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kRowSpacing);

    auto* header = new QHBoxLayout();
    header->setSpacing(kHeaderSpacing);
    m_title = new ThemedLabel(title, VarnuFont::font(VarnuFont::Face::Regular, kTitleSize),
                              Role::TextFaint, this);
    m_title->setObjectName(QStringLiteral("billingSectionTitle"));
    header->addWidget(m_title, 0, Qt::AlignBaseline);
    header->addSpacing(kMinSpacer - kHeaderSpacing);
    header->addStretch(1);
    if (trailing)
        header->addWidget(trailing, 0, Qt::AlignBaseline);
    stack->addLayout(header);

    if (note) {
        auto* prose = new BillingProse(*note, this);
        prose->setObjectName(QStringLiteral("billingSectionNote"));
        stack->addWidget(prose);
        m_note = prose;
    }
    if (content)
        stack->addWidget(content);
}

}  // namespace varnu
