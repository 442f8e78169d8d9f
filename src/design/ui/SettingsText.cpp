/*
 * Supplies the text pieces of the settings pages. Prose, aside and notice are the billing and kit
 * widgets under settings object names, and the notice adds a way to change or hide its message.
 * The fact row sets a name of fixed width beside a value that takes the remaining width, so the
 * values of stacked rows line up.
 */
#include "design/ui/SettingsText.h"

#include <QHBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/KitButton.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kFactLabelWidth = 140;
}  // namespace

SettingsProse::SettingsProse(const QString& text, QWidget* parent) : BillingProse(text, parent) {
    setObjectName(QStringLiteral("settingsProse"));
}

SettingsAside::SettingsAside(const QString& text, QWidget* parent) : BillingAside(text, parent) {
    setObjectName(QStringLiteral("settingsAside"));
}

SettingsNotice::SettingsNotice(const QString& text, Tone tone, QWidget* parent)
    : KitRule({.objectName = "settingsNotice", .padY = 0, .actionSpacing = 0, .makeLink = {}}, text,
              tone, std::nullopt, {}, parent) {}

void SettingsNotice::setMessage(const std::optional<QString>& message) {
    // Only nullopt hides the notice; an empty string still counts as a message and shows it.
    // Hiding also clears the old text.
    setVisible(message.has_value());
    textLabel()->setText(message.value_or(QString()));
}

SettingsFactRow::SettingsFactRow(const QString& label, const QString& value, bool selectable,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsFactRow"));
    auto* row = BareBox::rowOf(this, Spacing::l);
    auto* name = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                                 Role::TextMid, this);
    name->setFixedWidth(kFactLabelWidth);
    // The name and the value differ in face and size, so they are aligned on the baseline rather
    // than by their boxes.
    row->addWidget(name, 0, Qt::AlignBaseline);
    m_value = new ThemedLabel(value, VarnuFont::monospace(TypeScale::caption), Role::Text, this);
    m_value->setObjectName(QStringLiteral("settingsFactValue"));
    m_value->setAccessibleName(label);
    if (selectable)
        m_value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(m_value, 1, Qt::AlignBaseline);
}

}  // namespace varnu
