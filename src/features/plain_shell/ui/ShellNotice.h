#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace varnu {

class SymbolView;
class ThemedLabel;

// The centred message the shell pane shows instead of a terminal: a symbol, a title, a
// message and, when there is something to do, one filled button ("Starting…" and disabled
// while busy).
class ShellNotice final : public QWidget {
    Q_OBJECT
public:
    explicit ShellNotice(QWidget* parent = nullptr);
    void setContent(const QString& symbol, const QString& title, const QString& message,
                    const std::optional<QString>& primary, bool busy);
    void setOnPrimary(std::function<void()> action) { m_onPrimary = std::move(action); }

    QString title() const;
    QString message() const;
    QPushButton* primaryButton() const { return m_primary; }

private:
    SymbolView* m_symbol;
    ThemedLabel* m_title;
    ThemedLabel* m_message;
    QPushButton* m_primary;
    std::function<void()> m_onPrimary;
};

}  // namespace varnu
