#pragma once

#include "design/ui/ThemedLabel.h"

namespace varnu {

// Body text of the page kit: 12 pt, textMid, plain text, wrapping to as many lines as it
// needs across the full width.
class BillingProse : public ThemedLabel {
    Q_OBJECT
public:
    explicit BillingProse(const QString& text, QWidget* parent = nullptr);

protected:
    BillingProse(const QString& text, qreal points, Role role, QWidget* parent);
};

// A quieter note: 11 pt, textDim, otherwise as BillingProse.
class BillingAside : public BillingProse {
    Q_OBJECT
public:
    explicit BillingAside(const QString& text, QWidget* parent = nullptr);
};

}  // namespace varnu
