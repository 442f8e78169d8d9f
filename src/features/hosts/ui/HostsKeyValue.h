#pragma once

#include <QWidget>

namespace varnu {

class ThemedLabel;

// A label 132 pt wide (longer labels wrap inside it) and the value beside it, on the first
// line's baseline.
class HostsKeyValue : public QWidget {
    Q_OBJECT
public:
    HostsKeyValue(const QString& label, QWidget* value, QWidget* parent = nullptr);

    ThemedLabel* label() const { return m_label; }
    QWidget* value() const { return m_value; }

private:
    void alignFirstBaselines();

    ThemedLabel* m_label;
    QWidget* m_value;
};

}  // namespace varnu
