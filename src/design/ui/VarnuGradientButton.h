#pragma once

#include <QAbstractButton>
#include <optional>

namespace varnu {

// The primary call to action: brand gradient, white label, optional leading symbol and an
// optional shortcut hint (text only; the screen binds the key). The widget keeps room
// around the button for its pink shadow; `buttonRect()` is the button itself.
class VarnuGradientButton : public QAbstractButton {
    Q_OBJECT
public:
    VarnuGradientButton(const QString& title, std::optional<QString> shortcut = std::nullopt,
                        std::optional<QString> systemImage = std::nullopt,
                        QWidget* parent = nullptr);

    QRectF buttonRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QSizeF contentSize() const;

    std::optional<QString> m_shortcut;
    std::optional<QString> m_systemImage;
};

}  // namespace varnu
