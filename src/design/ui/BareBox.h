#pragma once

#include <Qt>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace varnu {

// The layouts that only arrange what is put in them: no margins, `spacing` between the items.
struct BareBox {
    // The layout set on `widget`.
    static QVBoxLayout* columnOf(QWidget* widget, int spacing);
    static QHBoxLayout* rowOf(QWidget* widget, int spacing);
    // A new widget laid out so.
    static QWidget* column(int spacing, QWidget* parent = nullptr);
    static QWidget* row(int spacing, QWidget* parent = nullptr);
    // A row to nest in another layout; its items aligned by `align` when one is given.
    static QHBoxLayout* rowLayout(int spacing, Qt::Alignment align = {});
};

}  // namespace varnu
