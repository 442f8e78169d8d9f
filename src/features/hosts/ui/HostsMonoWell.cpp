#include "features/hosts/ui/HostsMonoWell.h"

#include <QPainter>
#include <QVBoxLayout>

#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kHostsMonoWellPadX = 12;
constexpr int kPadY = 8;
constexpr qreal kHostsMonoWellRadius = 6;
constexpr qreal kHostsMonoWellPoints = 11;
}  // namespace

HostsMonoWell::HostsMonoWell(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hostsMonoWell"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kHostsMonoWellPadX, kPadY, kHostsMonoWellPadX, kPadY);
    m_label = new ThemedLabel(text, VarnuFont::monospace(kHostsMonoWellPoints), Role::Text, this);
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
    Shapes::fill(p, QRectF(rect()), kHostsMonoWellRadius, pal.bgQuiet);
    Shapes::strokeInside(p, QRectF(rect()), kHostsMonoWellRadius, pal.border);
}

}  // namespace varnu
