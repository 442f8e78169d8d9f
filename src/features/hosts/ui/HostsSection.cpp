#include "features/hosts/ui/HostsSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {
constexpr int kSpacing = 8;
constexpr qreal kTitlePoints = 11;
}  // namespace

HostsSection::HostsSection(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("hostsSection"));
    setAccessibleName(title);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(kSpacing);
    auto* head = new QHBoxLayout;
    head->setSpacing(kSpacing);
    m_title = new ThemedLabel(title, VarnuFont::font(VarnuFont::Face::Regular, kTitlePoints),
                              Role::TextFaint, this);
    m_title->setObjectName(QStringLiteral("hostsSectionTitle"));
    head->addWidget(m_title);
    head->addStretch(1);
    if (trailing) {
        trailing->setParent(this);
        head->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    outer->addLayout(head);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(kSpacing);
    outer->addLayout(m_content);
}

void HostsSection::addWidget(QWidget* child) {
    child->setParent(this);
    m_content->addWidget(child);
}

void HostsSection::addLayout(QLayout* layout) {
    m_content->addLayout(layout);
}

}  // namespace varnu
