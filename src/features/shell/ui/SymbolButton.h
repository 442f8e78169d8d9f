#pragma once

#include <QAbstractButton>
#include <functional>

#include "design/Palette.h"

namespace varnu {

// A borderless button that draws one symbol tinted with a palette role; its tooltip and
// accessible name are the same text.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, qreal points, Role tint, const QString& label,
                 QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTint(Role tint);
    void setLabel(const QString& label);
    void setBoxSize(QSize size);

    QSize sizeHint() const override { return m_box; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    qreal m_points;
    Role m_tint;
    QSize m_box;
};

}  // namespace varnu
