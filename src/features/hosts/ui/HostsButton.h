#pragma once

#include <QAbstractButton>

namespace varnu {

class BillingSpinner;

// The host screens' button in four looks. Busy only changes the look (a small spinner before
// the title): the button stays pressable, and a caller that must not run twice disables it.
// Disabled, every kind draws its label in the faintest text colour.
class HostsButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { ink, quiet, destructive, link };

    HostsButton(const QString& title, Kind kind, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return text(); }
    Kind kind() const { return m_kind; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QFont labelFont() const;
    void placeSpinner();

    Kind m_kind;
    bool m_busy = false;
    BillingSpinner* m_spinner;
};

}  // namespace varnu
