#pragma once

#include <QAbstractButton>

namespace varnu {

// A square symbol button of the diff panel's header: the symbol in the dim text colour,
// a hover wash, its help as the tooltip and the accessible name.
class DiffIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    DiffIconButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);
    void setHelp(const QString& help);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
};

}  // namespace varnu
