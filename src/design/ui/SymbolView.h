#pragma once

#include <QWidget>
#include <optional>

#include "design/Palette.h"
#include "platform/ui/Symbols.h"

namespace varnu {

// A system symbol at a point size in a palette role (or a fixed colour), repainted when
// the theme changes. Decorative: it takes no clicks.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, qreal pointSize, Role role, QWidget* parent = nullptr,
               Symbols::Weight weight = Symbols::Weight::Regular);

    void setName(const QString& name);
    QString name() const { return m_name; }
    void setRole(Role role);
    void setFixedColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    qreal m_points;
    Role m_role;
    std::optional<QColor> m_fixed;
    Symbols::Weight m_weight;
};

}  // namespace varnu
