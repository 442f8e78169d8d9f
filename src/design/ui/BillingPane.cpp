#include "design/ui/BillingPane.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BareBox.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {}  // namespace

BillingPane::BillingPane(qreal maxWidth, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("billingPane"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);

    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(Spacing::section, Spacing::xxl, Spacing::section, Spacing::page);
    row->setSpacing(0);
    m_column = new QWidget(content);
    m_column->setObjectName(QStringLiteral("billingPaneColumn"));
    m_column->setMaximumWidth(int(maxWidth));
    m_stack = BareBox::columnOf(m_column, Spacing::page);
    m_stack->addStretch(1);
    row->addWidget(m_column, 1, Qt::AlignTop);
    row->addStretch(0);
    setWidget(content);
    // setWidget turns the content's background on; the pane's own background must show.
    content->setAutoFillBackground(false);
    followTheme(this, [this] { viewport()->update(); });
}

void BillingPane::paintEvent(QPaintEvent*) {
    // bgSoft with the glow over it, fixed behind the scrolling content.
    QPainter p(viewport());
    AtmosphereGlow::paintOn(p, viewport()->rect(), Theme::current().isDark(),
                            currentPalette().bgSoft);
}

void BillingPane::addWidget(QWidget* child) {
    // Before the closing stretch, so children stay at the top.
    m_stack->insertWidget(m_stack->count() - 1, child);
}

}  // namespace varnu
