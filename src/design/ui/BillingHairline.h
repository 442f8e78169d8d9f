#pragma once

#include <QWidget>

namespace varnu {

// A 1 pt rule in bgLine, as wide as it is given.
class BillingHairline : public QWidget {
    Q_OBJECT
public:
    explicit BillingHairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace varnu
