#pragma once

#include <QAbstractButton>

namespace varnu {

// An on/off switch with its label on the leading side, drawn in the palette. Checked is on.
class NativeSwitch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit NativeSwitch(const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace varnu
