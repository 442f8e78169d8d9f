#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

#include "design/Palette.h"
#include "platform/Tone.h"

namespace varnu {

class KitButton;
class ThemedLabel;

// A link-style action under a status line. Every action gets an id of its own, so two with
// the same title stay two.
struct KitRuleAction {
    QUuid id;
    QString title;
    std::function<void()> run;

    static KitRuleAction make(QString title, std::function<void()> run) {
        return {QUuid::createUuid(), std::move(title), std::move(run)};
    }
};

// The page kits' status line: a 2 pt mark in the tone's colour beside the text, an optional
// technical detail (monospaced, selectable) and a row of link-style actions. Only the quiet
// tone dims the text; a failed line keeps its text in the text colour. A kit's `Look` sets
// its object names, its spacing and the link button it makes.
class KitRule : public QWidget {
    Q_OBJECT
public:
    struct Look {
        const char* objectName;  // the line; its parts add "Text", "Detail", "Action<n>"
        int padY;
        int actionSpacing;
        std::function<KitButton*(const QString& title, QWidget* parent)> makeLink;
    };

    Tone tone() const { return m_tone; }
    QString text() const;
    QColor markColor() const;
    ThemedLabel* textLabel() const { return m_text; }
    QWidget* detailLabel() const { return m_detail; }

    static Role markRole(Tone tone);
    static Role textRole(Tone tone);

protected:
    KitRule(const Look& look, const QString& text, Tone tone, std::optional<QString> detail,
            QList<KitRuleAction> actions, QWidget* parent);

    QList<KitButton*> buttons() const { return m_buttons; }
    void paintEvent(QPaintEvent*) override;

private:
    Tone m_tone;
    ThemedLabel* m_text;
    QWidget* m_column;
    QWidget* m_detail = nullptr;
    QList<KitRuleAction> m_actions;
    QList<KitButton*> m_buttons;
};

}  // namespace varnu
