#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "design/ui/BillingRule.h"

namespace varnu {

class BillingButton;

// A page's load failed: a failed status line with the sentence and "Try again" when the
// page offers a retry.
class BillingLoadFailure : public BillingRule {
    Q_OBJECT
public:
    explicit BillingLoadFailure(const QString& message, std::function<void()> retry = {},
                                QWidget* parent = nullptr);
};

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

// A load is running: the spinner and a label at 12 pt in textDim.
class BillingWorking : public QWidget {
    Q_OBJECT
public:
    explicit BillingWorking(const QString& label, QWidget* parent = nullptr);
};

// In place of a page that needs a session: while the app is still starting, a sentence and
// "Try again"; otherwise only the signed-out sentence.
class BillingNeedsSession : public QWidget {
    Q_OBJECT
public:
    BillingNeedsSession(bool isLaunching, std::function<void()> retry, QWidget* parent = nullptr);
    BillingButton* retryButton() const { return m_retry; }

private:
    BillingButton* m_retry = nullptr;
};

}  // namespace varnu
