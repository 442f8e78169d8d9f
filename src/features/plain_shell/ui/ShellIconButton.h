#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

namespace varnu {

// A small square symbol button of the shell pane's header: the symbol in the dim text colour
// and a rounded wash that fades in while the pointer is over it; its help is the tooltip and
// the accessible name.
class ShellIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSide = 24;

    ShellIconButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {kSide, kSide}; }
    bool hovering() const { return m_hovering; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    QString m_symbol;
    bool m_hovering = false;
    QVariantAnimation m_wash;
};

}  // namespace varnu
