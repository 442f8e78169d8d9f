#pragma once

#include <functional>

#include "design/ui/BillingRule.h"

namespace varnu {

// A page's load failed: a failed status line with the sentence and "Try again" when the
// page offers a retry.
class BillingLoadFailure : public BillingRule {
    Q_OBJECT
public:
    explicit BillingLoadFailure(const QString& message, std::function<void()> retry = {},
                                QWidget* parent = nullptr);
};

}  // namespace varnu
