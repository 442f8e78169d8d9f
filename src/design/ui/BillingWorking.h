#pragma once

#include <QWidget>

namespace varnu {

// A load is running: the spinner and a label at 12 pt in textDim.
class BillingWorking : public QWidget {
    Q_OBJECT
public:
    explicit BillingWorking(const QString& label, QWidget* parent = nullptr);
};

}  // namespace varnu
