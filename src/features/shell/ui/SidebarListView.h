#pragma once

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QFont>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/shell/SidebarList.h"
#include "features/shell/VarnuTab.h"
#include "features/shell/ui/SidebarRowLook.h"
#include "state/NavigationData.h"

namespace varnu {

struct Palette;

// Everything the sidebar's scrolling column reads, gathered by the sidebar.
struct SidebarViewState {
    NavigationData data;
    HostsState hosts;
    QList<SharedConversation> shares;
    QSet<QString> notificationsOn;
    bool commandRunning = false;
    std::function<SessionStatusPresentation(const QString&)> statusLine;
    std::optional<QString> noticeWorkspace;
    SessionStatusPresentation noticeLine;
    SidebarMode mode = SidebarMode::workspaces;
    QSet<QString> closedGroups;
    QString filter;
    std::optional<QString> sharedFailure;
    VarnuTab active = VarnuTab::overview();
};

// The scrolling column of the sidebar in either mode, painted from a flattened list so
// only the rows on screen cost anything.
class SidebarListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // What a press on part of the list asks for; the sidebar carries it out.
    enum class Action {
        newWorkspace,
        toggleGroup,    // text = group id
        openWorkspace,  // workspace
        workspaceMenu,  // workspace, global position
        resume,         // workspace
        dismiss,        // workspace
        openShared,     // share
        acceptShare,    // share
        leaveShare,     // share
        ruleAction,     // index: -1 for the failure rule, else the invitation
        enrol,
        openHost,       // text = host id
        dismissNotice,  // workspace: the status line's notice
    };
    struct Hit {
        Hit(Action a, const Workspace* w = nullptr, qsizetype i = -1, QString t = {})
            : action(a), workspace(w), index(i), text(std::move(t)) {}
        Action action;
        const Workspace* workspace = nullptr;
        qsizetype index = -1;
        QString text;
        QPoint global;
        QRect anchor;  // workspaceMenu from the row's actions button: the button, global
    };

    explicit SidebarListView(QWidget* parent = nullptr);

    // The press on an item itself (a click on the row, an accessibility press), when it has one.
    static std::optional<Action> ownPress(const SidebarItem& item, const SidebarViewState& state);

    // Shows the list for `state`, unless it would put another row under the resting pointer:
    // then it waits until the pointer leaves the list or the person presses. A list that
    // answers the person's own action (`own`: what they pressed, its outcome) shows at once.
    void refresh(const SidebarViewState& state, const QDateTime& now, bool own = false);
    // Whether a newer list waits for the pointer.
    bool holdsNewerList() const { return bool(m_held); }
    const SidebarList& list() const { return m_list; }
    // Whether the list as built shows a row of that workspace (a workspace or recovered
    // row), so a line under it can be seen.
    bool showsRowOf(const QString& workspaceId) const;

    // Test hooks: the rectangle of an item in viewport coordinates, and a press there.
    QRect itemRect(qsizetype index) const;
    // The wrapping text of a rule or status line: where it is drawn, in viewport coordinates,
    // and in which font; none for other items.
    struct ItemText {
        QRect rect;
        QFont font;
        QString text;
    };
    std::optional<ItemText> itemText(qsizetype index) const;
    std::optional<Hit> hitAt(const QPoint& viewportPos) const;

    // What the list was last built from, for the accessible face that reads its items.
    const SidebarViewState& state() const { return m_state; }
    const QDateTime& now() const { return m_now; }
    // Where the part of an item that carries `action` sits, in viewport coordinates: the
    // button for a button's action, the whole item for the row's own; empty when the item
    // offers no such action.
    QRect partRect(qsizetype index, Action action) const;
    // Carries out a press on that part exactly as a click there would; false when the item
    // offers no such action.
    bool press(qsizetype index, Action action);
    // The row the keyboard is on (-1 for none).
    qsizetype current() const { return m_current; }

Q_SIGNALS:
    void activated(const varnu::SidebarListView::Hit& hit);
    // The items were rebuilt (every refresh).
    void listChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    struct Held {
        SidebarViewState state;
        QDateTime now;
    };
    // A row in view as drawn: where it sits in the viewport and, for a workspace row, what it
    // shows. Other items carry no look and are repainted with every refresh: few are in view.
    struct ShownRow {
        int top = 0;
        int height = 0;
        std::optional<SidebarRowLook> look;
    };
    std::vector<ShownRow> shownRows() const;
    // Repaints what changed since `before`: every item but the workspace rows that show the
    // same look at the same place.
    void repaintChanged(const std::vector<ShownRow>& before);
    WorkspaceRow::Input rowInput(const SidebarItem& item, bool hovered) const;
    void updateItem(qsizetype index);
    static SidebarModel modelOf(const SidebarViewState& state, const QDateTime& now);
    static SidebarList build(const SidebarViewState& state, const QDateTime& now,
                             std::optional<SidebarModel::Grouping> grouping = std::nullopt);
    // The groups of the list shown, moved onto `state`'s rows when they all stand where they
    // stood; none when they must be grouped afresh.
    std::optional<SidebarModel::Grouping> regroup(const SidebarViewState& state,
                                                  const QDateTime& now) const;
    void apply(const SidebarViewState& state, const QDateTime& now);
    bool holdsAgainst(const SidebarViewState& state, const QDateTime& now) const;
    void applyHeld();
    void updateScroll();
    // Scrolls so an item (and the row it belongs to) is in view.
    void reveal(qsizetype index);
    // What Return does on an item: the row's own press, or the one button a row without a
    // press of its own carries; none for text-only items.
    std::optional<Action> rowAction(qsizetype index) const;
    void setCurrent(qsizetype index);
    // The next item from `from` in direction `by` (1 or -1) that Return acts on, or -1.
    qsizetype step(qsizetype from, int by = 1) const;
    // Gives each status line and rule of `list` the height its text wraps to at the list's
    // width.
    void fitHeights(SidebarList& list, SidebarMode mode) const;
    // Whether a rule is an invitation whose acceptance is in flight.
    bool ruleBusy(const SidebarItem& item) const;
    void paintItem(QPainter& p, qsizetype index, const QRect& rect) const;

    SidebarViewState m_state;
    QDateTime m_now;
    SidebarList m_list;
    qsizetype m_hover = -1;
    int m_pointerY = 0;  // in the viewport, while m_hover is set
    std::unique_ptr<Held> m_held;
    const Palette* m_shownPalette = nullptr;  // the palette the viewport was last painted in
    qsizetype m_current = -1;                 // the row the keyboard is on
};

// Gives every SidebarListView its accessible face. The face (SidebarAccessible) reads the list,
// so it is declared above it and defined there; the list's constructor calls this, and only the
// first call installs anything.
void installSidebarAccessible();

}  // namespace varnu
