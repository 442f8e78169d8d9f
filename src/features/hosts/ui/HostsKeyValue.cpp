#include "features/hosts/ui/HostsKeyValue.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kLabelWidth = 132;

// The text that opens a value: the widget itself, or the first item of its layout, and so on
// down.
const QLabel* openingText(const QWidget* widget) {
    for (int depth = 0; widget && depth < 8; ++depth) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            return label;
        const QLayout* layout = widget->layout();
        if (!layout || layout->count() == 0)
            return nullptr;
        widget = layout->itemAt(0)->widget();
    }
    return nullptr;
}
}  // namespace

HostsKeyValue::HostsKeyValue(const QString& label, QWidget* value, QWidget* parent)
    : QWidget(parent), m_value(value) {
    setObjectName(QStringLiteral("hostsKeyValue"));
    auto* row = BareBox::rowOf(this, Spacing::l);
    m_label = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                              Role::TextMid, this);
    m_label->setObjectName(QStringLiteral("hostsKeyValueLabel"));
    m_label->setWordWrap(true);
    m_label->setFixedWidth(kLabelWidth);
    row->addWidget(m_label, 0, Qt::AlignTop);
    value->setParent(this);
    row->addWidget(value, 1, Qt::AlignTop);
    alignFirstBaselines();
}

// The label and the value's first line share a baseline: both are top-aligned, so the one
// with the smaller ascent moves down by the difference.
void HostsKeyValue::alignFirstBaselines() {
    const QLabel* opening = openingText(m_value);
    if (!opening)
        return;
    const int shift =
        QFontMetrics(m_label->font()).ascent() - QFontMetrics(opening->font()).ascent();
    if (shift > 0)
        m_value->setContentsMargins(0, shift, 0, 0);
    else if (shift < 0)
        m_label->setContentsMargins(0, -shift, 0, 0);
}

}  // namespace varnu
