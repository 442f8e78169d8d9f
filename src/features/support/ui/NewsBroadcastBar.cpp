#include "features/support/ui/NewsBroadcastBar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "design/BillingFormat.h"
#include "design/Scale.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/BillingRule.h"
#include "design/ui/KitRule.h"
#include "design/ui/ProseView.h"
#include "design/ui/Themed.h"
#include "design/ui/ToneStrip.h"
#include "features/support/NewsModel.h"
#include "features/support/ui/SupportColumn.h"

namespace varnu {

NewsBroadcastBar::NewsBroadcastBar(NewsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("broadcastBar"));
    followTheme(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_column = new SupportColumn(
        0, [this](SupportColumn& column) { fill(column); }, this);
    layout->addWidget(m_column);
    m_column->rebuildNow();
    connect(&model, &NewsModel::changed, m_column, &SupportColumn::rebuildLater);
    model.attach();
}

void NewsBroadcastBar::fill(SupportColumn& column) {
    const std::vector<Broadcast> pending = m_model.pendingBroadcasts();
    m_rows = int(pending.size());
    if (pending.empty()) {
        setFixedHeight(0);
        return;
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    QPointer<NewsModel> model(&m_model);
    for (const Broadcast& b : pending) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("broadcastRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(Spacing::xxl, Spacing::m, Spacing::xxl, Spacing::m);
        line->setSpacing(Spacing::m);
        line->addWidget(new ToneStrip(KitRule::markRole(NewsModel::tone(b.severity)), row));
        auto* message = new ProseView(QString(), TypeScale::footnote, Role::Text, row);
        message->setObjectName(QStringLiteral("broadcastMessage"));
        message->setRuns(BillingFormat::prose(b.message));
        line->addWidget(message, 1, Qt::AlignTop);
        line->addSpacing(Spacing::m);
        auto* dismiss =
            new BillingButton(QStringLiteral("Dismiss"), BillingButton::Kind::link, row);
        dismiss->setObjectName(QStringLiteral("broadcastDismiss"));
        const QString id = b.id;
        connect(dismiss, &QAbstractButton::clicked, dismiss, [model, id] {
            if (model)
                model->dismiss(id);
        });
        line->addWidget(dismiss, 0, Qt::AlignTop);
        column.add(row);
    }
    column.add(new BillingHairline);
}

void NewsBroadcastBar::paintEvent(QPaintEvent*) {
    if (m_rows > 0)
        QPainter(this).fillRect(rect(), currentPalette().bgSoft);
}

}  // namespace varnu
