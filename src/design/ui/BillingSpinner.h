#pragma once

#include <QTimer>
#include <QWidget>

namespace varnu {

// A small indeterminate spinner. It turns only while reduce motion is off.
class BillingSpinner : public QWidget {
    Q_OBJECT
public:
    explicit BillingSpinner(QWidget* parent = nullptr);
    bool isSpinning() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return QSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void updateTimer();
    QTimer m_timer;
    int m_step = 0;
};

}  // namespace varnu
