#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace varnu {

// The 14-pt box of AuthCheckbox: the only part that toggles.
class AuthCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit AuthCheckBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A box with a label beside it. Clicking the label never toggles the box, so links inside
// the label open normally. From the keyboard a link of the label opens on Return only: Space
// on it toggles the box, as Space does everywhere else on the row.
class AuthCheckbox : public QWidget {
    Q_OBJECT
public:
    explicit AuthCheckbox(QWidget* label, QWidget* parent = nullptr);
    bool isOn() const;
    void setOn(bool on);
    void setBoxEnabled(bool enabled);
    AuthCheckBox* box() const { return m_box; }

Q_SIGNALS:
    void toggled(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AuthCheckBox* m_box;
};

}  // namespace varnu
