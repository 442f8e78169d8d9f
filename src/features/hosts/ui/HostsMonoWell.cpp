/*
 * Shows text in a padded well by giving a WellBox one ThemedLabel in its layout. The text is kept
 * nowhere else in this class, so text() reads it back from the label.
 */
#include "features/hosts/ui/HostsMonoWell.h"

#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

HostsMonoWell::HostsMonoWell(const QString& text, QWidget* parent)
    : WellBox(Radius::control, parent) {
    setObjectName(QStringLiteral("hostsMonoWell"));
    // Expanding across, so the wrapping label gets spare width before it breaks into more lines.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    m_label = new ThemedLabel(text, VarnuFont::monospace(TypeScale::caption), Role::Text, this);
    m_label->setObjectName(QStringLiteral("hostsMonoWellText"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_label);
}

QString HostsMonoWell::text() const {
    return m_label->text();
}

}  // namespace varnu
