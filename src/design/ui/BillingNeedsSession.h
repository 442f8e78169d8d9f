#pragma once

#include <QWidget>
#include <functional>

namespace varnu {

class BillingButton;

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
