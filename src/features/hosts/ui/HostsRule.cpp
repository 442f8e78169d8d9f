#include "features/hosts/ui/HostsRule.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/hosts/ui/HostsButton.h"

namespace varnu {

namespace {
constexpr int kRuleWidth = 2;
constexpr int kGap = 8;
constexpr int kPadY = 6;
constexpr int kLineSpacing = 2;
constexpr int kActionTopPad = 2;
constexpr qreal kTextPoints = 12;
constexpr qreal kDetailPoints = 11;
}  // namespace

Role HostsRule::ruleRole(HostsTone tone) {
    switch (tone) {
        case HostsTone::failed:
            return Role::Danger;
        case HostsTone::waiting:
            return Role::Warning;
        case HostsTone::done:
            return Role::Success;
        case HostsTone::quiet:
            return Role::BgLine;
    }
    return Role::BgLine;
}

Role HostsRule::textRole(HostsTone tone) {
    return tone == HostsTone::quiet ? Role::TextMid : Role::Text;
}

HostsRule::HostsRule(const QString& text, HostsTone tone, std::optional<QString> detail,
                     QList<HostsRuleAction> actions, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("hostsRule"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kRuleWidth + kGap, kPadY, 0, kPadY);
    row->setSpacing(0);
    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kLineSpacing);

    m_text = new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, kTextPoints),
                             textRole(tone), m_column);
    m_text->setObjectName(QStringLiteral("hostsRuleText"));
    m_text->setWordWrap(true);
    column->addWidget(m_text);

    if (detail && !detail->isEmpty()) {
        auto* label =
            new ThemedLabel(*detail, VarnuFont::monospace(kDetailPoints), Role::TextDim, m_column);
        label->setObjectName(QStringLiteral("hostsRuleDetail"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(label);
        m_detail = label;
    }

    if (!m_actions.isEmpty()) {
        auto* actionsRow = new QHBoxLayout();
        actionsRow->setContentsMargins(0, kActionTopPad, 0, 0);
        actionsRow->setSpacing(kGap);
        for (int i = 0; i < m_actions.size(); ++i) {
            auto* button = new HostsButton(m_actions[i].title, HostsButton::Kind::link, m_column);
            button->setObjectName(QStringLiteral("hostsRuleAction%1").arg(i));
            connect(button, &QAbstractButton::clicked, this, [this, i] {
                // The action may replace the page this rule sits on: run a copy.
                const std::function<void()> run = m_actions[i].run;
                if (run)
                    run();
            });
            actionsRow->addWidget(button, 0, Qt::AlignVCenter);
            m_buttons << button;
        }
        actionsRow->addStretch(1);
        column->addLayout(actionsRow);
    }
    row->addWidget(m_column, 1);
    setAccessibleName(text);
    followTheme(this);
}

QString HostsRule::text() const {
    return m_text->text();
}

void HostsRule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(0, m_column->geometry().top(), kRuleWidth, m_column->geometry().height()),
               currentPalette().color(ruleRole(m_tone)));
}

}  // namespace varnu
