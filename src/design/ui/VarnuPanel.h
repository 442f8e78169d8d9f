#pragma once

#include <QWidget>

class QVBoxLayout;

namespace varnu {

// A raised card: a header band (24 pt side, 18 pt top and bottom padding) over a hairline,
// then the content with no padding of its own. The widget keeps room for the card shadow.
class VarnuPanel : public QWidget {
    Q_OBJECT
public:
    VarnuPanel(QWidget* header, QWidget* content, QWidget* parent = nullptr);

    QWidget* header() const { return m_header; }
    QWidget* content() const { return m_content; }
    // The card itself, inside the shadow margins.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_band;
    QWidget* m_header;
    QWidget* m_content;
};

// The margins every card keeps for its shadow, the same in both appearances so switching
// the theme never moves anything.
QMargins cardShadowMargins();

}  // namespace varnu
