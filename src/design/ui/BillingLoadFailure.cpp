/*
 * Turns a failed load into a status line with no detail, whose one action exists only when the
 * caller passed a retry callback.
 */
#include "design/ui/BillingLoadFailure.h"

namespace varnu {

namespace {
QList<BillingRuleAction> retryActions(std::function<void()> retry) {
    // Calling an empty std::function throws, so no action is made from one.
    if (!retry)
        return {};
    return {BillingRuleAction::make(QStringLiteral("Try again"), std::move(retry))};
}
}  // namespace

BillingLoadFailure::BillingLoadFailure(const QString& message, std::function<void()> retry,
                                       QWidget* parent)
    : BillingRule(message, Tone::failed, std::nullopt, retryActions(std::move(retry)), parent) {
    setObjectName(QStringLiteral("billingLoadFailure"));
}

}  // namespace varnu
