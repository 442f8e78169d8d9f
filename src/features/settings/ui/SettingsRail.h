#pragma once

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>

#include "features/settings/SettingsTab.h"

namespace varnu {

class SettingsSelection;

// One tab in the rail: its symbol and title on one line, the selected one on a rounded
// `selected` fill; the tooltip is the tab's subtitle. The whole row is the hit area.
class SettingsRailRow : public QAbstractButton {
    Q_OBJECT
public:
    SettingsRailRow(SettingsTab tab, QWidget* parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SettingsTab m_tab;
    bool m_selected = false;
};

// The settings rail in the sidebar column: the ten tabs in four headed groups. A click
// selects the tab; the highlight follows the selection, wherever it is written.
class SettingsRailGroups : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsRailGroups(SettingsSelection& selection, QWidget* parent = nullptr);

    QList<SettingsRailRow*> rows() const { return m_rows; }
    SettingsRailRow* row(SettingsTab tab) const;

private:
    void follow();

    SettingsSelection& m_selection;
    QList<SettingsRailRow*> m_rows;
};

}  // namespace varnu
