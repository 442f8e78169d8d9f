#pragma once

#include <QWidget>
#include <functional>

#include "e2e/E2EBlock.h"

class QPushButton;
class QVBoxLayout;

namespace varnu {

class SymbolView;
class ThemedLabel;

// In place of the terminal while a block stops the encrypted channel: its symbol, title,
// explanation and at most one button (verify the fingerprint, or reconnect).
class E2EPaneMessage final : public QWidget {
    Q_OBJECT
public:
    E2EPaneMessage(std::function<void()> onVerify, std::function<void()> onReconnect,
                   QWidget* parent = nullptr);

    void show(const E2EBlock& block);
    QString title() const;
    QString detail() const;
    QString symbol() const;
    QPushButton* button() const { return m_button; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* m_column;
    std::function<void()> m_onVerify;
    std::function<void()> m_onReconnect;
    E2EBlock::Action m_action = E2EBlock::Action::none;
    SymbolView* m_icon;
    ThemedLabel* m_title;
    ThemedLabel* m_detail;
    QPushButton* m_button;
};

}  // namespace varnu
