#pragma once

#include <QAbstractButton>

namespace varnu {

// A pull-down menu's face on the host screens: the chosen entry's name, or a dim prompt
// while nothing is chosen, at the leading edge of a quiet box the height of a text field.
// Pressing it opens the menu the owner puts up on `clicked`.
class HostsMenuBox final : public QAbstractButton {
    Q_OBJECT
public:
    HostsMenuBox(const QString& prompt, QWidget* parent = nullptr);

    // An empty choice shows the prompt.
    void setChoice(const QString& choice);
    QString choice() const { return m_choice; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_prompt;
    QString m_choice;
};

}  // namespace varnu
