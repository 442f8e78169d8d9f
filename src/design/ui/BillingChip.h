#pragma once

#include <QWidget>

namespace varnu {

// An outlined text chip (11 pt, textDim, border outline, no fill).
class BillingChip : public QWidget {
    Q_OBJECT
public:
    explicit BillingChip(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

}  // namespace varnu
