#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

#include "design/Palette.h"
#include "platform/ui/Symbols.h"

namespace varnu {

// The kit's symbol button: one symbol centred in a fixed box, tinted with a palette role
// (the text colour while pressed; while disabled the faintest text colour, faded, and no
// pointing hand). Its label is
// both the tooltip and the accessible name. A hover wash, when asked for, fades in while the
// pointer is over the button (at once when motion is reduced). Focus shows through the
// design system's focus ring; a disabled button ignores clicks, keys and the accessible
// press, as every QAbstractButton does.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Wash { none, square, rounded };

    IconButton(const QString& symbol, qreal points, Role tint, const QString& label, QSize box,
               Wash wash, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setTint(Role tint);
    Role tint() const { return m_tint; }
    void setLabel(const QString& label);
    void setBoxSize(QSize size);
    void setWash(Wash wash);
    void setWeight(Symbols::Weight weight);
    bool hovering() const { return m_hovering; }

    QSize sizeHint() const override { return m_box; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);

    QString m_symbol;
    qreal m_points;
    Role m_tint;
    QSize m_box;
    Wash m_washKind = Wash::none;
    Symbols::Weight m_weight = Symbols::Weight::Regular;
    bool m_hovering = false;
    QVariantAnimation m_wash;
};

}  // namespace varnu
