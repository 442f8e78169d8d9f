#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace varnu {

// A page of the account centre: a vertical scroll view on bgSoft with the atmosphere glow,
// holding a column (32 pt between children) no wider than `maxWidth`, kept to the leading
// side of a wide window; 24 pt side, 20 pt top and 32 pt bottom padding scroll with it.
class BillingPane : public QScrollArea {
    Q_OBJECT
public:
    explicit BillingPane(qreal maxWidth, QWidget* parent = nullptr);

    void addWidget(QWidget* child);
    QWidget* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_column;
    QVBoxLayout* m_stack;
};

}  // namespace varnu
