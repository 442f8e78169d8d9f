#include "design/ui/BillingRule.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/BillingButton.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kBarWidth = 2;
constexpr int kGap = 8;
constexpr int kLineSpacing = 2;
constexpr int kActionSpacing = 12;
constexpr int kActionTopPad = 2;
constexpr qreal kTextSize = 12;
constexpr qreal kDetailSize = 11;
}  // namespace

Role BillingRule::barRole(Tone tone) {
    switch (tone) {
        case Tone::Failed:
            return Role::Danger;
        case Tone::Waiting:
            return Role::Warning;
        case Tone::Done:
            return Role::Success;
        case Tone::Quiet:
            return Role::BgLine;
    }
    return Role::BgLine;
}

Role BillingRule::textRole(Tone tone) {
    return tone == Tone::Quiet ? Role::TextMid : Role::Text;
}

BillingRule::BillingRule(const QString& text, Tone tone, std::optional<QString> detail,
                         QList<BillingRuleAction> actions, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("billingRule"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kBarWidth + kGap, 0, 0, 0);
    row->setSpacing(0);
    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLineSpacing);

    m_text = new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, kTextSize),
                             textRole(tone), m_column);
    m_text->setObjectName(QStringLiteral("billingRuleText"));
    m_text->setWordWrap(true);
    column->addWidget(m_text);

    if (detail && !detail->isEmpty()) {
        auto* label =
            new ThemedLabel(*detail, VarnuFont::monospace(kDetailSize), Role::TextDim, m_column);
        label->setObjectName(QStringLiteral("billingRuleDetail"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(label);
        m_detail = label;
    }

    if (!m_actions.isEmpty()) {
        auto* actionsRow = new QHBoxLayout();
        actionsRow->setContentsMargins(0, kActionTopPad, 0, 0);
        actionsRow->setSpacing(kActionSpacing);
        for (int i = 0; i < m_actions.size(); ++i) {
            auto* button =
                new BillingButton(m_actions[i].title, BillingButton::Kind::Link, m_column);
            button->setObjectName(QStringLiteral("billingRuleAction%1").arg(i));
            connect(button, &QAbstractButton::clicked, this, [this, i] {
                if (m_actions[i].run)
                    m_actions[i].run();
            });
            actionsRow->addWidget(button, 0, Qt::AlignVCenter);
            m_buttons << button;
        }
        actionsRow->addStretch(1);
        column->addLayout(actionsRow);
    }
    row->addWidget(m_column, 1);
    followTheme(this);
}

QColor BillingRule::barColor() const {
    return currentPalette().color(barRole(m_tone));
}

void BillingRule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // As tall as the text column.
    p.fillRect(QRectF(0, m_column->geometry().top(), kBarWidth, m_column->geometry().height()),
               barColor());
}

}  // namespace varnu
