#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>

#include "wire/WireWorkspaces.h"

class QAbstractButton;

namespace varnu {

class AttentionPulse;

// The collapsed sidebar's pulsing dot: something needs the person; `help` is its tooltip.
class RailAttentionDot : public QWidget {
public:
    RailAttentionDot(const QString& help, AttentionPulse& pulse, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QPointer<AttentionPulse> m_pulse;  // gone once its owner went first
};

// The collapsed sidebar's workspaces: one button per workspace, in the sidebar's order, drawn
// as its agent's mark with a dot in the colour of what it needs (attention, failure, live).
// A click opens the workspace; each button's name says which one and what it needs.
class SidebarRailMarks : public QScrollArea {
    Q_OBJECT
public:
    using Open = std::function<void(const QString& workspaceId)>;

    explicit SidebarRailMarks(Open open, QWidget* parent = nullptr);

    // `workspaces` in the order the sidebar lists them; `active` is the open tab's workspace.
    void setWorkspaces(const QList<const Workspace*>& workspaces, const QString& active,
                       const QDateTime& now);
    QList<QAbstractButton*> buttons() const;

    // What a workspace's button is called: its name, then what it needs, if anything.
    static QString accessibleText(const Workspace& workspace, const QDateTime& now);

private:
    Open m_open;
    QWidget* m_column;
    QList<QAbstractButton*> m_buttons;
};

}  // namespace varnu
