#pragma once

#include <QWidget>

class QVBoxLayout;

namespace varnu {

class ThemedLabel;

// A titled block of a host page: the title (11 pt, faint, its case as given) with an
// optional accessory at the trailing end, then the content, 8 pt apart.
class HostsSection : public QWidget {
    Q_OBJECT
public:
    HostsSection(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void addWidget(QWidget* child);
    void addLayout(QLayout* layout);
    ThemedLabel* titleLabel() const { return m_title; }
    QVBoxLayout* content() const { return m_content; }

private:
    ThemedLabel* m_title;
    QVBoxLayout* m_content;
};

}  // namespace varnu
