#pragma once

#include <QAbstractButton>
#include <functional>

namespace varnu {

// A compact push button: prominent ones are filled with the text colour, the others
// outlined. No hover effect of its own.
class NativeButton final : public QAbstractButton {
    Q_OBJECT
public:
    NativeButton(const QString& title, bool prominent, bool enabled, std::function<void()> action,
                 QWidget* parent = nullptr);

    bool isProminent() const { return m_prominent; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_prominent;
};

}  // namespace varnu
