#pragma once

#include <QAbstractButton>
#include <functional>

#include "wire/WireMe.h"

namespace varnu {

// One organisation of the switcher: the selection ring (with its dot when current), the
// name over the role (and "suspended"), "switching…" while a switch moves there, and the
// attention dot. The whole row is the button.
class AccountSwitcherRow : public QAbstractButton {
    Q_OBJECT
public:
    AccountSwitcherRow(AccountSummary account, bool selected, bool switching, bool enabled,
                       std::function<void()> action, QWidget* parent = nullptr);

    const AccountSummary& account() const { return m_account; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AccountSummary m_account;
    bool m_selected;
    bool m_switching;
};

}  // namespace varnu
