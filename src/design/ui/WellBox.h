#pragma once

#include <QWidget>

namespace varnu {

// A widget drawn as the design's quiet well (the quiet fill inside a 1-pt border) with
// corners of `radius`; what it holds is laid out by its owner.
class WellBox : public QWidget {
    Q_OBJECT
public:
    explicit WellBox(qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_radius;
};

}  // namespace varnu
