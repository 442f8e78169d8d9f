#pragma once

#include <QWidget>

class QLineEdit;

namespace varnu {

class SymbolView;

// A one-line filter field with a magnifying glass, on the same quiet rounded track as the
// segment. Every keystroke is reported at once; no clear button, no submit.
class VarnuSearchField : public QWidget {
    Q_OBJECT
public:
    explicit VarnuSearchField(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const { return m_edit; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyColours();

    QLineEdit* m_edit;
    SymbolView* m_icon;
};

}  // namespace varnu
