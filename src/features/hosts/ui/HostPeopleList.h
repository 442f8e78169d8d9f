#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "design/ui/PaintedList.h"
#include "features/hosts/PeopleRights.h"
#include "wire/WireAgentUsers.h"

namespace varnu {

class HostsButton;

// The people of a host, one painted row each: the name, the e-mail and the UNIX user with
// its uid under it, the status, and (for whoever may administer them) the buttons of the
// row's status, busy while the row's change runs; a row mapped to root, or waiting for
// approval, says so under it. Each button is a control of its row, pressed by mouse,
// keyboard or assistive technology as a button would be. Rows are laid out first at a height
// worked out from their kind alone and measured (their warnings wrapped) as they come into
// view: ten thousand people show at once.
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

    // Shows `rows`: the same people in the same order are measured and painted again only
    // where a row changed; other people, or another order, are laid out again. `act` replaces
    // the one the list was made with (it acts on the host as it is now).
    void follow(QList<AgentUserRow> rows, bool buttons, Act act);
    const QList<AgentUserRow>& rows() const { return m_rows; }
    // The lines under a row (mapped to root, waiting for approval), in order.
    static QStringList rulesOf(const AgentUserRow& row);

protected:
    int rowCount() const override { return int(m_rows.size()); }
    int rowHeight(int row, int width) const override;
    bool estimatesRows() const override { return true; }
    int estimatedRowHeight(int row, int width) const override;
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;

private:
    // What decides a row's height before its warnings are wrapped: its buttons and its
    // warnings.
    struct Kind {
        int top = 0;  // the name, the detail line and the buttons
        bool root = false;
        bool pending = false;
    };
    Kind kindOf(const AgentUserRow& row) const;
    QList<PeopleRights::Op> opsOf(int row) const;
    HostsButton* face(PeopleRights::Op op) const;
    // A button's size as a row shows it, busy or not; measured once per operation and state.
    QSize faceSize(PeopleRights::Op op, bool busy) const;
    QList<QSize> faceSizes(const QList<PeopleRights::Op>& ops, bool busy) const;
    // Paints a button into a row from a picture of it taken once per operation, state, size
    // and theme: every row shows the same few buttons.
    void stampFace(QPainter& painter, PeopleRights::Op op, bool busy, const QRect& at) const;
    // The rule texts of a row laid out at the width of the rules.
    const QTextLayout& ruleLayout(int row, int rule, int width) const;
    int ruleTextWidth(int rowWidth) const;
    // The height a warning takes under a row: `text` wrapped at the rules' width.
    static int ruleHeight(const QTextLayout& layout);
    // A warning's height as rows are first laid out: the root warning (the same words on
    // every row) and the approval note with a name of a common length, once per width.
    int guessedRuleHeight(bool root, int width) const;

    QList<AgentUserRow> m_rows;
    std::vector<Kind> m_kinds;
    bool m_buttons;
    Busy m_busy;
    Act m_act;
    // A button of each operation, never shown: stamped into the rows.
    mutable std::map<PeopleRights::Op, HostsButton*> m_faces;
    mutable std::map<std::pair<PeopleRights::Op, bool>, QSize> m_faceSizes;
    // The height of the name, detail and buttons of a row, by status.
    mutable QHash<QString, int> m_statusTops;
    mutable std::map<std::tuple<PeopleRights::Op, bool, int, int, qreal>, QPixmap> m_stamps;
    // The guessed warning heights (root, approval) for the width they were worked out at.
    mutable int m_guessWidth = -1;
    mutable std::array<int, 2> m_guessed{};
};

}  // namespace varnu
