/*
 * Lays out an input's label at the left and, when there is a limit, a character counter at the
 * right. The owner passes the text to setText after each edit; the counter's wording and colour
 * role both come from BillingInput.
 */
#include "design/ui/BillingLabelRow.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingLabelRow.h"
#include "design/ui/BillingProse.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

BillingLabelRow::BillingLabelRow(const QString& label, std::optional<int> limit, QWidget* parent)
    : QWidget(parent), m_limit(limit) {
    auto* row = BareBox::rowOf(this, Spacing::m);
    auto* title = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                                  Role::TextMid, this);
    title->setObjectName(QStringLiteral("billingInputLabel"));
    row->addWidget(title, 0, Qt::AlignBaseline);
    // The stretch takes the spare width and so pushes the counter to the right edge.
    row->addStretch(1);
    if (m_limit) {
        m_counter = new ThemedLabel(QString(),
                                    VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                                    Role::TextFaint, this);
        m_counter->setObjectName(QStringLiteral("billingInputCounter"));
        row->addWidget(m_counter, 0, Qt::AlignBaseline);
    }
    // Fills in the counter for an empty input, before the first edit.
    setText(QString());
}

void BillingLabelRow::setText(const QString& text) {
    // With no limit there is no counter, and the call does nothing.
    if (!m_counter)
        return;
    m_counter->setText(BillingInput::counter(text, m_limit));
    m_counter->setRole(BillingInput::counterRole(text, m_limit));
}

}  // namespace varnu
