#pragma once

#include <QWidget>

class QAbstractButton;

namespace varnu {

class SymbolView;

// A collapsible explanation: a one-line label with a chevron, the content indented 16 pt
// under it while open. Starts closed; the change is not animated.
class SettingsWhy : public QWidget {
    Q_OBJECT
public:
    SettingsWhy(const QString& label, QWidget* content, QWidget* parent = nullptr);

    bool isOpen() const { return m_open; }
    QAbstractButton* toggle() const { return m_toggle; }
    QWidget* content() const { return m_content; }

private:
    void apply();

    bool m_open = false;
    QAbstractButton* m_toggle;
    SymbolView* m_chevron;
    QWidget* m_content;
};

}  // namespace varnu
