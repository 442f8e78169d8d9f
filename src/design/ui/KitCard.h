#pragma once

#include <QWidget>

#include "design/Palette.h"

class QVBoxLayout;

namespace varnu {

// The page kits' card: content stacked inside the kit's padding on a rounded (radius 12)
// bgElev fill with a border and the card shadow. A selected card takes the selection fill
// and the border; at rest the border is the kit's own.
class KitCard : public QWidget {
    Q_OBJECT
public:
    struct Look {
        const char* objectName;
        int padding;
        int spacing;
        Role restBorder;
    };

    void addWidget(QWidget* child);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QRectF cardRect() const;

protected:
    KitCard(const Look& look, bool selected, QWidget* parent);
    void paintEvent(QPaintEvent*) override;

private:
    Look m_look;
    bool m_selected;
    QVBoxLayout* m_stack;
};

}  // namespace varnu
