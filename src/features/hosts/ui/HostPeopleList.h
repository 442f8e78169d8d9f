#pragma once

#include <QList>
#include <functional>
#include <map>
#include <memory>

#include "design/ui/PaintedList.h"
#include "features/hosts/PeopleRights.h"
#include "wire/WireAgentUsers.h"

namespace varnu {

class HostsButton;

// The people of a host, one painted row each: the name, the e-mail and the UNIX user with
// its uid under it, the status, and (for whoever may administer them) the buttons of the
// row's status, busy while the row's change runs; a row mapped to root, or waiting for
// approval, says so under it. Each button is a control of its row, pressed by mouse,
// keyboard or assistive technology as a button would be.
class HostPeopleList : public PaintedList {
    Q_OBJECT
public:
    // Runs a button's operation on a row.
    using Act = std::function<void(PeopleRights::Op op, const AgentUserRow& row)>;
    // Whether a row's change is under way.
    using Busy = std::function<bool(const AgentUserRow& row)>;

    HostPeopleList(QList<AgentUserRow> rows, bool buttons, Busy busy, Act act,
                   QWidget* parent = nullptr);
    ~HostPeopleList() override;

    const QList<AgentUserRow>& rows() const { return m_rows; }
    // The lines under a row (mapped to root, waiting for approval), in order.
    static QStringList rulesOf(const AgentUserRow& row);

protected:
    int rowCount() const override { return int(m_rows.size()); }
    int rowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override;
    void activatePart(int row, int part, const QRect& partRect) override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;

private:
    QList<PeopleRights::Op> opsOf(int row) const;
    HostsButton* face(PeopleRights::Op op) const;
    QList<QSize> faceSizes(const QList<PeopleRights::Op>& ops, bool busy) const;
    // The rule texts of a row laid out at the width of the rules.
    const QTextLayout& ruleLayout(int row, int rule, int width) const;
    int ruleTextWidth(int rowWidth) const;

    QList<AgentUserRow> m_rows;
    bool m_buttons;
    Busy m_busy;
    Act m_act;
    // A button of each operation, never shown: stamped into the rows.
    mutable std::map<PeopleRights::Op, HostsButton*> m_faces;
};

}  // namespace varnu
