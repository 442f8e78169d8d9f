#pragma once

#include <QAbstractButton>
#include <optional>

namespace varnu {

// The page kit's button in three looks. It is live when enabled and not busy; otherwise it
// is drawn in the faint colours and ignores clicks. While busy it shows `busyTitle` when
// there is one. No spinner: only the label and colours change.
class BillingButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Ink, Quiet, Link };

    BillingButton(const QString& title, Kind kind = Kind::Quiet, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    void setBusyTitle(std::optional<QString> busyTitle);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The caller's permission (the widget's own enabled state also folds in busy).
    void setAllowed(bool enabled);
    bool isAllowed() const { return m_allowed; }
    bool isLive() const { return m_allowed && !m_busy; }
    Kind kind() const { return m_kind; }
    // The label as shown now.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    QFont labelFont() const;

    QString m_title;
    Kind m_kind;
    std::optional<QString> m_busyTitle;
    bool m_busy = false;
    bool m_allowed = true;
};

}  // namespace varnu
