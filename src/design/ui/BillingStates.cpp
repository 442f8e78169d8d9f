/*
 * Builds the widgets a page shows for a failed load, a running load and a missing session. A retry
 * callback is moved from the page into either a status line action or a button's click handler,
 * and both accept an empty one. The working row contains a spinner that runs its own timer from
 * its show and hide events and the reduce motion setting, so its user never starts or stops it.
 */
#include "design/ui/BillingStates.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingProse.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "platform/ReduceMotion.h"

namespace varnu {

namespace {
constexpr int kWorkingSpacing = 8;
constexpr qreal kWorkingSize = 12;
constexpr int kNeedsSessionSpacing = 12;
constexpr int kSpinnerSteps = 12;
constexpr int kSpinnerFrameMs = 80;

QList<BillingRuleAction> retryActions(std::function<void()> retry) {
    // Without a callback the line carries no action, rather than a link that does nothing.
    if (!retry)
        return {};
    return {BillingRuleAction::make(QStringLiteral("Try again"), std::move(retry))};
}
}  // namespace

BillingLoadFailure::BillingLoadFailure(const QString& message, std::function<void()> retry,
                                       QWidget* parent)
    : BillingRule(message, Tone::Failed, std::nullopt, retryActions(std::move(retry)), parent) {
    setObjectName(QStringLiteral("billingLoadFailure"));
}

BillingSpinner::BillingSpinner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("billingSpinner"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(kSpinnerFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The modulo keeps m_step between 0 and 11, which paintEvent() needs for its ages to stay
        // in range.
        m_step = (m_step + 1) % kSpinnerSteps;
        update();
    });
    connect(&ReduceMotion::shared(), &ReduceMotion::changed, this, &BillingSpinner::updateTimer);
    followTheme(this);
}

// The callers only signal that something changed; both conditions are read here. Calling start()
// on a running timer restarts its interval and does not add a second timer.
void BillingSpinner::updateTimer() {
    if (isVisible() && !ReduceMotion::shared().isOn())
        m_timer.start();
    else
        m_timer.stop();
}

void BillingSpinner::showEvent(QShowEvent*) {
    updateTimer();
}

void BillingSpinner::hideEvent(QHideEvent*) {
    updateTimer();
}

void BillingSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = currentPalette().textDim;
    const QPointF c = QRectF(rect()).center();
    // The spare pixel leaves room for the round caps of the 1.6 wide pen. At 14 by 14 the radius
    // is 6, so spokes run from 2.7 to 6 from the centre.
    const qreal outer = std::min(width(), height()) / 2.0 - 1;
    for (int i = 0; i < kSpinnerSteps; ++i) {
        // Spokes fade behind the leading one.
        const int age = (m_step - i + kSpinnerSteps) % kSpinnerSteps;
        // Adding kSpinnerSteps keeps the age from going negative: at m_step 0, spoke 11 gets age 1
        // and spoke 1 gets age 11, the faintest.
        QPen pen(withAlpha(colour, colour.alphaF() * (1.0 - age / qreal(kSpinnerSteps))), 1.6,
                 Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // Without save and restore, each spoke's shift and rotation would add to the previous
        // one's.
        p.save();
        p.translate(c);
        p.rotate(i * 360.0 / kSpinnerSteps);
        p.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer));
        p.restore();
    }
}

BillingWorking::BillingWorking(const QString& label, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("billingWorking"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kWorkingSpacing);
    row->addWidget(new BillingSpinner(this), 0, Qt::AlignVCenter);
    auto* text = new ThemedLabel(label, VarnuFont::font(VarnuFont::Face::Regular, kWorkingSize),
                                 Role::TextDim, this);
    text->setObjectName(QStringLiteral("billingWorkingLabel"));
    row->addWidget(text, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the label stays beside the spinner.
    row->addStretch(1);
}

BillingNeedsSession::BillingNeedsSession(bool isLaunching, std::function<void()> retry,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("billingNeedsSession"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kNeedsSessionSpacing);
    // m_retry stays null in the signed-out branch, and retryButton() returns it as it is.
    if (isLaunching) {
        stack->addWidget(new BillingProse(
            QStringLiteral("Varnu is still starting up. This page needs your session before it "
                           "can show anything."),
            this));
        m_retry = new BillingButton(QStringLiteral("Try again"), BillingButton::Kind::Quiet, this);
        m_retry->setObjectName(QStringLiteral("billingNeedsSessionRetry"));
        connect(m_retry, &QAbstractButton::clicked, this, [retry = std::move(retry)] {
            if (retry)
                retry();
        });
        stack->addWidget(m_retry, 0, Qt::AlignLeft);
    } else {
        stack->addWidget(new BillingProse(
            QStringLiteral("You're signed out. Sign in from the main window to see this."), this));
    }
}

}  // namespace varnu
