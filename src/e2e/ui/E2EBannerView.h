#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "e2e/E2EGate.h"

class QPushButton;

namespace varnu {

class ThemedLabel;

// The encrypted channel's one-line notice over the terminal, in its tone's colour, with the
// "Verify fingerprint" or "Reconnect" button the banner asks for. Hidden without a banner.
class E2EBannerView final : public QWidget {
    Q_OBJECT
public:
    E2EBannerView(std::function<void()> onVerify, std::function<void()> onReconnect,
                  QWidget* parent = nullptr);

    void show(const std::optional<E2EBanner>& banner);
    const std::optional<E2EBanner>& banner() const { return m_banner; }
    QString text() const;
    QPushButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_onVerify;
    std::function<void()> m_onReconnect;
    std::optional<E2EBanner> m_banner;
    ThemedLabel* m_text;
    QPushButton* m_button;
};

}  // namespace varnu
