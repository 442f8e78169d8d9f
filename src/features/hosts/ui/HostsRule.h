#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/Palette.h"
#include "features/hosts/HostsNotice.h"

namespace varnu {

class HostsButton;
class ThemedLabel;

// A link-style action under a message line; every action gets an id of its own.
struct HostsRuleAction {
    QUuid id;
    QString title;
    std::function<void()> run;

    static HostsRuleAction make(QString title, std::function<void()> run) {
        return {QUuid::createUuid(), std::move(title), std::move(run)};
    }
};

// A message line of the host screens: a 2 pt rule in the tone's colour beside the text, an
// optional monospaced detail the person can select, and a row of link actions. Only the
// quiet tone dims the text; a failed line keeps its text in the text colour.
class HostsRule : public QWidget {
    Q_OBJECT
public:
    HostsRule(const QString& text, HostsTone tone, std::optional<QString> detail = std::nullopt,
              QList<HostsRuleAction> actions = {}, QWidget* parent = nullptr);

    HostsTone tone() const { return m_tone; }
    QString text() const;
    ThemedLabel* textLabel() const { return m_text; }
    QWidget* detailLabel() const { return m_detail; }
    QList<HostsButton*> actionButtons() const { return m_buttons; }

    static Role ruleRole(HostsTone tone);
    static Role textRole(HostsTone tone);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HostsTone m_tone;
    ThemedLabel* m_text;
    QWidget* m_column;
    QWidget* m_detail = nullptr;
    QList<HostsRuleAction> m_actions;
    QList<HostsButton*> m_buttons;
};

}  // namespace varnu
