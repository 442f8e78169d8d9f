#pragma once

#include <QWidget>

class QVBoxLayout;

namespace varnu {

// A card of the host screens: its content stacked with no spacing and no padding of its own
// on a rounded elevated fill with a border and the card shadow.
class HostsCard : public QWidget {
    Q_OBJECT
public:
    explicit HostsCard(QWidget* parent = nullptr);
    void addWidget(QWidget* child);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* m_stack;
};

}  // namespace varnu
