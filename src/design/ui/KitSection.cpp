/*
 * Builds a titled block as an outer column that holds a header row and, under it, a content
 * column. The constructor fills the header and puts the note, if there is one, first in the
 * content column, so what addWidget and addLayout append later lands below it. Both columns use
 * the same row spacing, which keeps header, note and content evenly apart.
 */
#include "design/ui/KitSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingProse.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

KitSection::KitSection(const Look& look, const QString& title, std::optional<QString> note,
                       QWidget* content, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    const QString name = QLatin1String(look.objectName);
    setObjectName(name);
    setAccessibleName(title);
    auto* outer = BareBox::columnOf(this, look.rowSpacing);

    auto* head = new QHBoxLayout;
    head->setSpacing(look.headerSpacing);
    m_title = new ThemedLabel(title, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                              Role::TextFaint, this);
    m_title->setObjectName(name + QStringLiteral("Title"));
    head->addWidget(m_title, 0, look.titleAlign);
    // The layout's own spacing already separates the title from the trailing view, so only the
    // difference is added: a gap of 12 with a header spacing of 8 needs 4 more.
    if (look.minTitleGap)
        head->addSpacing(*look.minTitleGap - look.headerSpacing);
    head->addStretch(1);
    if (trailing) {
        trailing->setParent(this);
        head->addWidget(trailing, 0, look.trailingAlign);
    }
    outer->addLayout(head);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(look.rowSpacing);
    outer->addLayout(m_content);
    if (note) {
        auto* prose = new BillingProse(*note, this);
        prose->setObjectName(name + QStringLiteral("Note"));
        m_content->addWidget(prose);
        m_note = prose;
    }
    if (content)
        addWidget(content);
}

void KitSection::addWidget(QWidget* child) {
    child->setParent(this);
    m_content->addWidget(child);
}

void KitSection::addLayout(QLayout* layout) {
    m_content->addLayout(layout);
}

}  // namespace varnu
