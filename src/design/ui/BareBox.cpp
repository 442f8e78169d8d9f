/*
 * Makes rows and columns with no margins and a chosen spacing, as bare layouts or as plain widgets
 * carrying one.
 */
#include "design/ui/BareBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace varnu {

namespace {
template <typename Layout>
Layout* bareBoxLayout(Layout* layout, int spacing) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}
}  // namespace

// Constructing the layout on the widget installs it, so the widget must not have one already.
QVBoxLayout* BareBox::columnOf(QWidget* widget, int spacing) {
    return bareBoxLayout(new QVBoxLayout(widget), spacing);
}

QHBoxLayout* BareBox::rowOf(QWidget* widget, int spacing) {
    return bareBoxLayout(new QHBoxLayout(widget), spacing);
}

QWidget* BareBox::column(int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    // The returned pointer can be dropped because the widget owns its layout.
    columnOf(widget, spacing);
    return widget;
}

QWidget* BareBox::row(int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    rowOf(widget, spacing);
    return widget;
}

// This layout has no widget, so it belongs to the caller until it is added to another layout.
QHBoxLayout* BareBox::rowLayout(int spacing, Qt::Alignment align) {
    QHBoxLayout* layout = bareBoxLayout(new QHBoxLayout, spacing);
    if (align)
        layout->setAlignment(align);
    return layout;
}

}  // namespace varnu
