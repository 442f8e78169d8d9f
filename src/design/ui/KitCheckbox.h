#pragma once

#include <QAbstractButton>
#include <optional>

#include "design/Palette.h"

namespace varnu {

// The kit's checkbox: the box, an optional symbol, and a title that wraps; a click anywhere
// on it, gap and text included, flips it. A `Look` sets the box, the title's size and colour
// and the room above and below; the box stands level with the title's first line. Disabled,
// it is drawn in the palette's disabled ink (textFaint): box, mark, symbol and title.
class KitCheckbox : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        qreal box;
        qreal boxRadius;
        qreal points;
        Role textRole;
        qreal padY;
    };

    KitCheckbox(const QString& title, const Look& look, std::optional<QString> symbol = {},
                QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal textLeft() const;
    QFont titleFont() const;

    Look m_look;
    std::optional<QString> m_symbol;
};

}  // namespace varnu
