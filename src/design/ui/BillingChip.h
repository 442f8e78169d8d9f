#pragma once

#include <QWidget>

class QPainter;

namespace varnu {

// An outlined text chip (11 pt, textDim, border outline, no fill).
class BillingChip : public QWidget {
    Q_OBJECT
public:
    explicit BillingChip(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

    // The chip's size and face for a painted list, which draws it without a widget.
    static QSize sizeFor(const QString& text);
    static void paint(QPainter& painter, const QRect& rect, const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
};

}  // namespace varnu
