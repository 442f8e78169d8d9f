/*
 * Builds a column of text, optional detail and optional action links, and paints a coloured mark
 * down its left side. The tone picks both the mark's colour and the text's, as palette roles. The
 * column is a widget of its own, so painting can read the mark's top and height from its geometry.
 * The actions are kept as a member because the buttons look them up by index when clicked.
 */
#include "design/ui/KitRule.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/KitButton.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kMarkWidth = 2;
}  // namespace

Role KitRule::markRole(Tone tone) {
    switch (tone) {
        case Tone::failed:
            return Role::Danger;
        case Tone::waiting:
            return Role::Warning;
        case Tone::done:
            return Role::Success;
        case Tone::quiet:
            return Role::BgLine;
    }
    // Reached only by a value outside the enumerators; it gets the quiet mark.
    return Role::BgLine;
}

Role KitRule::textRole(Tone tone) {
    return tone == Tone::quiet ? Role::TextMid : Role::Text;
}

KitRule::KitRule(const Look& look, const QString& text, Tone tone, std::optional<QString> detail,
                 QList<KitRuleAction> actions, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_actions(std::move(actions)) {
    const QString name = QLatin1String(look.objectName);
    setObjectName(name);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // The left margin reserves the strip the mark is painted in, plus a gap, so the column never
    // covers it.
    row->setContentsMargins(kMarkWidth + Spacing::m, look.padY, 0, look.padY);
    row->setSpacing(0);
    m_column = new QWidget(this);
    auto* column = BareBox::columnOf(m_column, Spacing::xxs);

    m_text = new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                             textRole(tone), m_column);
    m_text->setObjectName(name + QStringLiteral("Text"));
    m_text->setWordWrap(true);
    column->addWidget(m_text);

    // An empty detail counts as none, so no blank line takes up room.
    if (detail && !detail->isEmpty()) {
        auto* label = new ThemedLabel(*detail, VarnuFont::monospace(TypeScale::caption),
                                      Role::TextDim, m_column);
        label->setObjectName(name + QStringLiteral("Detail"));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(label);
        m_detail = label;
    }

    if (!m_actions.isEmpty()) {
        auto* actionsRow = new QHBoxLayout();
        actionsRow->setContentsMargins(0, Spacing::xxs, 0, 0);
        actionsRow->setSpacing(look.actionSpacing);
        for (int i = 0; i < m_actions.size(); ++i) {
            KitButton* button = look.makeLink(m_actions[i].title, m_column);
            // Replaces whatever name the look's factory gave, numbering from zero: a look named
            // "note" gives "noteAction0", then "noteAction1".
            button->setObjectName(name + QStringLiteral("Action%1").arg(i));
            // Captures the index, so the list must keep its order and length while the buttons
            // live. An action with no function leaves its button clickable but without effect.
            connect(button, &QAbstractButton::clicked, this, [this, i] {
                // The action may replace the page this line sits on: run a copy.
                const std::function<void()> run = m_actions[i].run;
                if (run)
                    run();
            });
            actionsRow->addWidget(button, 0, Qt::AlignVCenter);
            m_buttons << button;
        }
        // Takes up the spare width, keeping the buttons together at the left.
        actionsRow->addStretch(1);
        column->addLayout(actionsRow);
    }
    row->addWidget(m_column, 1);
    setAccessibleName(text);
    followTheme(this);
}

QString KitRule::text() const {
    return m_text->text();
}

QColor KitRule::markColor() const {
    return currentPalette().color(markRole(m_tone));
}

void KitRule::paintEvent(QPaintEvent*) {
    // The column is a direct child, so its geometry is already in this widget's coordinates and
    // leaves out the padding above and below.
    QPainter p(this);
    // As tall as the text column.
    p.fillRect(QRectF(0, m_column->geometry().top(), kMarkWidth, m_column->geometry().height()),
               markColor());
}

}  // namespace varnu
