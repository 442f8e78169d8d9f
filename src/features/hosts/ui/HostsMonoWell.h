#pragma once

#include <QWidget>

namespace varnu {

class ThemedLabel;

// Monospaced text the person can select, wrapping, on a quiet rounded well.
class HostsMonoWell : public QWidget {
    Q_OBJECT
public:
    explicit HostsMonoWell(const QString& text, QWidget* parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ThemedLabel* m_label;
};

}  // namespace varnu
