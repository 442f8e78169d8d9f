#pragma once

#include <QAbstractButton>

#include "design/Palette.h"

namespace varnu {

// The face of the invitation's role menu: the chosen role's name (13 pt) at the leading
// edge of a quiet box 120 wide and 30 high with a border outline.
class TeamRoleBox final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TeamRoleBox(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
};

// An outlined chip (11 pt label, 6 pt side and 2 pt top and bottom padding, border outline
// of radius 6, no fill) whose label colour is a palette role.
class TeamChip final : public QWidget {
    Q_OBJECT
public:
    TeamChip(const QString& text, Role role, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_text;
    Role m_role;
};

}  // namespace varnu
