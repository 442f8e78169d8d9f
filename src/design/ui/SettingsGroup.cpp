/*
 * Builds a settings section as nested columns: an outer one holding a head, with the title and any
 * note, and a content column that starts empty. The nesting lets the note sit closer to the title
 * than the content does. Widgets and layouts added later go to the end of the content column in
 * call order, so they stay below the head.
 */
#include "design/ui/SettingsGroup.h"

#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/SettingsText.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

SettingsGroup::SettingsGroup(const QString& title, std::optional<QString> note, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("settingsGroup"));
    setAccessibleName(title);
    auto* outer = BareBox::columnOf(this, Spacing::l);
    auto* head = new QVBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(Spacing::xs);
    m_title = new ThemedLabel(title, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                              Role::TextFaint, this);
    m_title->setObjectName(QStringLiteral("settingsGroupTitle"));
    head->addWidget(m_title);
    // Without a note, m_note keeps its null default, so noteLabel() can return null.
    if (note) {
        auto* prose = new SettingsProse(*note, this);
        prose->setObjectName(QStringLiteral("settingsGroupNote"));
        head->addWidget(prose);
        m_note = prose;
    }
    outer->addLayout(head);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(Spacing::l);
    outer->addLayout(m_content);
}

void SettingsGroup::addWidget(QWidget* child) {
    // The group owns the child from here on and deletes it with itself.
    child->setParent(this);
    m_content->addWidget(child);
}

void SettingsGroup::addLayout(QLayout* layout) {
    m_content->addLayout(layout);
}

SettingsHairline::SettingsHairline(QWidget* parent)
    : BillingHairline(Qt::Horizontal, Role::BgLine, parent) {
    setObjectName(QStringLiteral("settingsHairline"));
}

}  // namespace varnu
