#include "features/hosts/ui/HostsMonoWell.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

HostsMonoWell::HostsMonoWell(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hostsMonoWell"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    m_label = new ThemedLabel(text, VarnuFont::monospace(TypeScale::caption), Role::Text, this);
    m_label->setObjectName(QStringLiteral("hostsMonoWellText"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(m_label);
    followTheme(this);
}

QString HostsMonoWell::text() const {
    return m_label->text();
}

void HostsMonoWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& pal = currentPalette();
    Shapes::fill(p, QRectF(rect()), Radius::control, pal.bgQuiet);
    Shapes::strokeInside(p, QRectF(rect()), Radius::control, pal.border);
}

}  // namespace varnu
