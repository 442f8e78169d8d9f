#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;

namespace varnu {

class ThemedLabel;

// The strip above the shell's terminal: a tinted stripe (warning while the cause should pass
// by itself, danger otherwise), the headline with the server's own words under it, and one
// plain button per action at the trailing end.
class ShellBanner final : public QWidget {
    Q_OBJECT
public:
    struct Button {
        QString title;
        std::function<void()> action;
    };

    explicit ShellBanner(QWidget* parent = nullptr);
    void setContent(const QString& headline, const std::optional<QString>& detail, bool isWaiting,
                    std::vector<Button> buttons);

    QString headline() const;
    QString detail() const;
    bool isWaiting() const { return m_waiting; }
    QStringList buttonTitles() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    class Stripe;
    Stripe* m_stripe;
    ThemedLabel* m_headline;
    QLabel* m_detail;
    QHBoxLayout* m_buttons;
    bool m_waiting = false;
};

}  // namespace varnu
