#pragma once

#include <QWidget>

namespace varnu {

// The product's name, "Varnu", set in the bold face and filled with the brand gradient.
class Wordmark : public QWidget {
    Q_OBJECT
public:
    explicit Wordmark(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
};

}  // namespace varnu
