#pragma once

#include <QWidget>

namespace varnu {

// The product mark at a fixed size: the brand gradient with its glow, or the plain accent.
// The glow spills beyond the square, so the widget keeps a margin around it.
class VarnuMark : public QWidget {
    Q_OBJECT
public:
    VarnuMark(qreal size, bool brand, QWidget* parent = nullptr);

    qreal markSize() const { return m_size; }
    bool isBrand() const { return m_brand; }
    // Room kept on each side for the glow.
    qreal margin() const;
    QRectF markRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_size;
    bool m_brand;
};

}  // namespace varnu
