#pragma once

#include "design/ui/KitSection.h"

namespace varnu {

// A titled block of the page kit: the header row, the note when there is one, then the
// content; 12 pt between rows.
class BillingSection : public KitSection {
    Q_OBJECT
public:
    BillingSection(const QString& title, std::optional<QString> note, QWidget* content,
                   QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

}  // namespace varnu
