#pragma once

#include <QTimer>
#include <QWidget>

namespace varnu {

// The launch splash: a small spinning indicator centred on the page background, shown
// while the app model is still looking at the stored session.
class SplashView : public QWidget {
    Q_OBJECT
public:
    explicit SplashView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QRectF indicatorBox() const;

    QTimer m_spin;
    int m_angle = 0;
};

}  // namespace varnu
