/*
 * Shows the model's pending broadcasts as rows of widgets that are built together and replaced
 * together. The model's change signal asks the column for a rebuild, the column calls back into
 * fill(), and fill() reads the pending list afresh. Dismissing tells the model and touches no
 * widget here, so a row's fate depends on the next fill. Each row decides for itself, at every
 * resize and every click on its toggle, whether its message has to be cut to one line.
 */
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

namespace {
// One broadcast: its message on one line, with "More" beside it when the message needs more
// than that; "Less" folds it back. The row decides at each width it is given.
class BroadcastBarRow : public QWidget {
public:
    // Places neither the toggle nor the message: fill() lays both out once the row exists. The
    // toggle starts hidden until follow() has a width to judge by.
    BroadcastBarRow(ProseView* message, QWidget* parent) : QWidget(parent), m_message(message) {
        m_toggle = new BillingButton(QStringLiteral("More"), BillingButton::Kind::link, this);
        m_toggle->setObjectName(QStringLiteral("broadcastMore"));
        m_toggle->setAccessibleName(QStringLiteral("More"));
        m_toggle->hide();
        connect(m_toggle, &QAbstractButton::clicked, this, [this] {
            m_open = !m_open;
            const QString title = m_open ? QStringLiteral("Less") : QStringLiteral("More");
            m_toggle->setTitle(title);
            m_toggle->setAccessibleName(title);
            follow();
        });
    }
    QAbstractButton* toggle() const { return m_toggle; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        follow();
    }

private:
    // Compares the message's height at one line with its height at the width it would have alone.
    // If the message has 300 and a toggle of 40 is showing, the test is made at 340 plus the gap.
    // Without that addition, a message that fits only when the toggle is gone would keep its
    // toggle once shown.
    void follow() {
        // At 16777215 / 4 = 4194303 pixels the text has no need to wrap, which gives the folded
        // height.
        const int oneLine = m_message->heightForWidth(QWIDGETSIZE_MAX / 4);
        // The width the message has without the toggle beside it.
        int width = m_message->width();
        if (m_toggle->isVisibleTo(this))
            width += m_toggle->width() + Spacing::m;
        // Before the layout has given the message a width there is nothing to judge, and the
        // toggle stays hidden.
        const bool longer = width > 0 && m_message->heightForWidth(width) > oneLine;
        m_toggle->setVisible(longer);
        // QWIDGETSIZE_MAX lifts the limit. m_open outlasts a hidden toggle, so a row unfolded,
        // widened and narrowed again comes back unfolded.
        m_message->setMaximumHeight(longer && !m_open ? oneLine : QWIDGETSIZE_MAX);
    }

    ProseView* m_message;
    BillingButton* m_toggle;
    bool m_open = false;
};
}  // namespace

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
    // Connected to rebuildLater and not rebuildNow, as a change may come out of a click on a
    // button that the rebuild replaces.
    connect(&model, &NewsModel::changed, m_column, &SupportColumn::rebuildLater);
    // Attached last, so that a change raised while attaching already reaches the column.
    model.attach();
}

void NewsBroadcastBar::fill(SupportColumn& column) {
    const std::vector<Broadcast> pending = m_model.pendingBroadcasts();
    // Kept for paintEvent() and rowCount(), so it has to be set before the early return too.
    m_rows = int(pending.size());
    if (pending.empty()) {
        setFixedHeight(0);
        return;
    }
    // setFixedHeight(0) set both limits to zero; both must be opened again or the new rows would
    // have no room.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // The click handlers hold this guarded pointer, which turns null if the model is destroyed
    // before a button is.
    QPointer<NewsModel> model(&m_model);
    for (const Broadcast& b : pending) {
        auto* message = new ProseView(QString(), TypeScale::footnote, Role::Text);
        message->setObjectName(QStringLiteral("broadcastMessage"));
        message->setRuns(BillingFormat::prose(b.message));
        auto* row = new BroadcastBarRow(message, nullptr);
        row->setObjectName(QStringLiteral("broadcastRow"));
        // The message was made before its row, without a parent; from here the row owns it.
        message->setParent(row);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(Spacing::xxl, Spacing::m, Spacing::xxl, Spacing::m);
        line->setSpacing(Spacing::m);
        line->addWidget(new ToneStrip(KitRule::markRole(NewsModel::tone(b.severity)), row));
        line->addWidget(message, 1, Qt::AlignTop);
        line->addWidget(row->toggle(), 0, Qt::AlignTop);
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

// The background is filled just when there are rows, going by the count from the last fill().
void NewsBroadcastBar::paintEvent(QPaintEvent*) {
    if (m_rows > 0)
        QPainter(this).fillRect(rect(), currentPalette().bgSoft);
}

}  // namespace varnu
