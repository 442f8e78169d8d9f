#pragma once

#include <QWidget>

class QVBoxLayout;

namespace varnu {

// A card of the page kit: content stacked 8 pt apart inside 12 pt padding on a rounded
// (radius 12) bgElev fill, hairline border and card shadow; selected cards take the
// selection fill and a stronger border.
class BillingCard : public QWidget {
    Q_OBJECT
public:
    explicit BillingCard(bool selected = false, QWidget* parent = nullptr);

    void addWidget(QWidget* child);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_selected;
    QVBoxLayout* m_stack;
};

}  // namespace varnu
