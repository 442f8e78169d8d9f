#pragma once

#include <QWidget>
#include <functional>

#include "design/ui/BillingWorking.h"

namespace varnu {

class SettingsQuietButton;

// A load is running: the spinner and the caller's sentence.
class SettingsWorking : public BillingWorking {
    Q_OBJECT
public:
    explicit SettingsWorking(const QString& label, QWidget* parent = nullptr);
};

// A load failed: the failure notice with the sentence as given, and "Try again".
class SettingsLoadFailure : public QWidget {
    Q_OBJECT
public:
    SettingsLoadFailure(const QString& message, std::function<void()> retry,
                        QWidget* parent = nullptr);
    SettingsQuietButton* retryButton() const { return m_retry; }

private:
    SettingsQuietButton* m_retry;
};

// In place of a pane that needs the signed-in person: while the app is still starting, a
// sentence and "Try again" (never disabled); otherwise only the signed-out sentence.
class SettingsNeedsSession : public QWidget {
    Q_OBJECT
public:
    SettingsNeedsSession(bool phaseIsLaunching, std::function<void()> retry,
                         QWidget* parent = nullptr);
    SettingsQuietButton* retryButton() const { return m_retry; }

private:
    SettingsQuietButton* m_retry = nullptr;
};

}  // namespace varnu
