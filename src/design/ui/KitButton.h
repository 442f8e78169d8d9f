#pragma once

#include <QAbstractButton>
#include <optional>

#include "design/Palette.h"

namespace varnu {

class BillingSpinner;

// The page kits' button: ink (filled), quiet (outlined), destructive (outlined, danger label)
// and link (label only). A kit's `Look` sets its sizes and colours and how busy shows: a small
// spinner before the title, or the busy title in place of the title when there is one.
// One rule for every kit: a button is live when allowed and not busy. Otherwise it is
// disabled, so it ignores clicks, keys and the accessible press, and every kind draws its
// label in the faintest text colour. `setEnabled` is the caller's permission, as
// `setAllowed` is: enabling a busy button leaves it dead until the work is done.
class KitButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { ink, quiet, destructive, link };

    struct Look {
        const char* objectName;
        qreal radius;
        qreal padX;
        qreal minHeight;
        qreal linkMinHeight;
        qreal inkPoints;
        qreal quietPoints;  // also the destructive kind
        qreal linkPoints;
        Role inkLabel;
        Role quietLabel;
        Role linkLabel;
        bool busySpins;
        bool strongFocus;  // else the style's choice for buttons
    };

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    void setBusyTitle(std::optional<QString> busyTitle);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The caller's permission (with a blocking look the enabled state also folds in busy).
    void setAllowed(bool enabled);
    bool isAllowed() const { return m_allowed; }
    bool isLive() const { return m_allowed && !m_busy; }
    Kind kind() const { return m_kind; }
    // The label as shown now.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    KitButton(const Look& look, const QString& title, Kind kind, QWidget* parent);

    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    QFont labelFont() const;
    void placeSpinner();
    void applyLive();

    Look m_look;
    QString m_title;
    Kind m_kind;
    std::optional<QString> m_busyTitle;
    bool m_busy = false;
    bool m_allowed = true;
    bool m_applying = false;
    BillingSpinner* m_spinner = nullptr;
};

}  // namespace varnu
