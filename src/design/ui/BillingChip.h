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

// A 6 x 6 pt dot in a colour the caller picks (it does not follow the theme by itself).
class BillingDot : public QWidget {
    Q_OBJECT
public:
    explicit BillingDot(const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return QSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor m_color;
};

}  // namespace varnu
