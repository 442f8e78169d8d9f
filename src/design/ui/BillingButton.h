#pragma once

#include "design/ui/KitButton.h"

namespace varnu {

// The page kit's button in three kinds (ink, quiet, link). It is live when allowed and not
// busy; otherwise it is drawn in the faint colours and ignores clicks. While busy it shows
// `busyTitle` when there is one. No spinner: only the label and colours change.
class BillingButton : public KitButton {
    Q_OBJECT
public:
    BillingButton(const QString& title, Kind kind = Kind::quiet, QWidget* parent = nullptr);
};

}  // namespace varnu
