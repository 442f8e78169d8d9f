#pragma once

#include <QWidget>
#include <optional>

#include "design/ui/BillingProse.h"
#include "design/ui/KitRule.h"
#include "platform/Tone.h"

namespace varnu {

class ThemedLabel;

// Body text of the settings pages: 12 pt, textMid, wrapping in full, shown verbatim.
class SettingsProse : public BillingProse {
    Q_OBJECT
public:
    explicit SettingsProse(const QString& text, QWidget* parent = nullptr);
};

// Secondary text: 11 pt, textDim.
class SettingsAside : public BillingAside {
    Q_OBJECT
public:
    explicit SettingsAside(const QString& text, QWidget* parent = nullptr);
};

// A failure (danger bar) or something waiting on someone else (warning bar): the 2 pt bar
// beside the text, 12 pt in the text colour, no icon.
class SettingsNotice : public KitRule {
    Q_OBJECT
public:
    SettingsNotice(const QString& text, Tone tone, QWidget* parent = nullptr);

    // Shows the notice saying `message`, or hides it when there is none.
    void setMessage(const std::optional<QString>& message);
};

// A read-only label and value: the label 13 pt textMid in a 140 pt column, the value in
// the monospaced 11 pt face beside it; selectable when asked (an e-mail address to copy).
class SettingsFactRow : public QWidget {
    Q_OBJECT
public:
    SettingsFactRow(const QString& label, const QString& value, bool selectable,
                    QWidget* parent = nullptr);
    ThemedLabel* valueLabel() const { return m_value; }

private:
    ThemedLabel* m_value;
};

}  // namespace varnu
