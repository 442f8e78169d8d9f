/*
 * Builds one of two fixed layouts in the constructor, chosen by isLaunching, and has no method to
 * switch between them afterwards.
 */
#include "design/ui/BillingNeedsSession.h"

#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingProse.h"

namespace varnu {

BillingNeedsSession::BillingNeedsSession(bool isLaunching, std::function<void()> retry,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("billingNeedsSession"));
    auto* stack = BareBox::columnOf(this, Spacing::l);
    // Only this branch sets m_retry, so retryButton() returns null in the signed-out form.
    if (isLaunching) {
        stack->addWidget(new BillingProse(
            QStringLiteral("Varnu is still starting up. This page needs your session before it "
                           "can show anything."),
            this));
        m_retry = new BillingButton(QStringLiteral("Try again"), BillingButton::Kind::quiet, this);
        m_retry->setObjectName(QStringLiteral("billingNeedsSessionRetry"));
        // The lambda owns the callback, so it lives as long as the connection. An empty one is
        // accepted: the button still shows and a click does nothing.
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
