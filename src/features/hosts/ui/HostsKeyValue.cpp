#include "features/hosts/ui/HostsKeyValue.h"

#include <QHBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kLabelWidth = 132;
constexpr int kSpacing = 12;
constexpr qreal kLabelPoints = 13;
}  // namespace

HostsKeyValue::HostsKeyValue(const QString& label, QWidget* value, QWidget* parent)
    : QWidget(parent), m_value(value) {
    setObjectName(QStringLiteral("hostsKeyValue"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    m_label = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, kLabelPoints),
                              Role::TextMid, this);
    m_label->setObjectName(QStringLiteral("hostsKeyValueLabel"));
    m_label->setWordWrap(true);
    m_label->setFixedWidth(kLabelWidth);
    row->addWidget(m_label, 0, Qt::AlignTop);
    value->setParent(this);
    row->addWidget(value, 1, Qt::AlignTop);
}

}  // namespace varnu
