#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/BillingLoad.h"
#include "design/Palette.h"

namespace varnu {

class BillingButton;
class ThemedLabel;

// A link-style action under a status line. Two actions with the same title stay two.
struct BillingRuleAction {
    QUuid id;
    QString title;
    std::function<void()> run;

    static BillingRuleAction make(QString title, std::function<void()> run) {
        return {QUuid::createUuid(), std::move(title), std::move(run)};
    }
};

// A status line: a 2 pt bar in the tone's colour beside the sentence, an optional
// technical detail (monospaced, selectable) and a row of link-style actions.
class BillingRule : public QWidget {
    Q_OBJECT
public:
    using Tone = BillingRuleTone;

    BillingRule(const QString& text, Tone tone, std::optional<QString> detail = std::nullopt,
                QList<BillingRuleAction> actions = {}, QWidget* parent = nullptr);

    Tone tone() const { return m_tone; }
    QColor barColor() const;
    ThemedLabel* textLabel() const { return m_text; }
    QWidget* detailLabel() const { return m_detail; }
    QList<BillingButton*> actionButtons() const { return m_buttons; }

    static Role barRole(Tone tone);
    static Role textRole(Tone tone);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Tone m_tone;
    ThemedLabel* m_text;
    QWidget* m_column;
    QWidget* m_detail = nullptr;
    QList<BillingRuleAction> m_actions;
    QList<BillingButton*> m_buttons;
};

}  // namespace varnu
