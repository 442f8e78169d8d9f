#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "e2e/HostTrustService.h"

class QAbstractButton;

namespace varnu {

class SheetButton;
class ThemedLabel;

// The fingerprint comparison card, first-use or key-changed form, with a copy action, a
// busy state and an error line. Shown on the window's sheet host; Return presses the
// primary button (which cancels for a changed key), Escape cancels.
class HostTrustDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    HostTrustDialog(HostTrustPrompt prompt, std::function<void()> onConfirm,
                    std::function<void()> onCancel, QWidget* parent = nullptr);

    const HostTrustPrompt& prompt() const { return m_prompt; }
    void setBusy(bool busy);
    void setError(const std::optional<QString>& error);

    SheetButton* primary() const { return m_primary; }
    SheetButton* secondary() const { return m_secondary; }
    QAbstractButton* copyButton() const { return m_copy; }
    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    HostTrustPrompt m_prompt;
    std::function<void()> m_onConfirm;
    std::function<void()> m_onCancel;
    bool m_busy = false;
    SheetButton* m_primary;
    SheetButton* m_secondary;
    QAbstractButton* m_copy;
    QWidget* m_errorRow;
    ThemedLabel* m_errorText;
};

}  // namespace varnu
