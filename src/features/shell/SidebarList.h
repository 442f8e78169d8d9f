#pragma once

#include <QList>
#include <QSet>
#include <QSharedData>
#include <QString>
#include <functional>
#include <optional>

#include "features/session_controls/SessionStatusPresentation.h"
#include "features/shell/SidebarModel.h"
#include "state/NavigationData.h"

namespace varnu {

// The sidebar's scrolling column flattened into items with heights, so the view paints
// and hit-tests only what is on screen, whatever the number of workspaces. An item is four
// words: a list of a million rows is built, walked and freed on every refresh, so what only
// the few notes, headings, rules and status lines show lives beside the item, shared.
struct SidebarItem {
    enum class Kind : quint8 {
        newWorkspace,  // navigation row
        note,          // dim wrapping text
        groupHeader,   // `group` indexes SidebarList::groups
        workspaceRow,  // `workspace` points into the app's list
        statusLine,    // session-command progress or notice under a row
        heading,       // "Recovered", "Shared with me"
        recoveredRow,
        sharedRow,  // `index` into the shares
        rule,       // failure, notice or invitation rule; `index` into invites for the latter
        addAgent,
        hostRow,  // `index` into the hosts model's hosts
    };
    struct Detail : QSharedData {
        QString text;
        SessionStatusPresentation status;  // statusLine: what it shows
    };
    Kind kind;
    bool failed = false;  // a rule's tone: failed, done, else waiting
    bool done = false;
    int height = 0;
    const Workspace* workspace = nullptr;
    qint32 group = -1;
    qint32 index = -1;
    QExplicitlySharedDataPointer<Detail> detail;  // none for rows

    const QString& text() const;
    const SessionStatusPresentation& status() const;
};

struct SidebarList {
    // Row heights, in device-independent pixels.
    static constexpr int kNavRowHeight = 34;
    static constexpr int kHeaderHeight = 26;
    static constexpr int kWorkspaceRowHeight = 47;
    static constexpr int kStatusLineHeight = 18;
    static constexpr int kHeadingHeight = 28;
    static constexpr int kRecoveredRowHeight = 32;
    static constexpr int kSharedRowHeight = 46;
    static constexpr int kRuleHeight = 44;
    static constexpr int kHostRowHeight = 47;  // 44 and 1.5 above and below
    static constexpr int kNoteHeight = 40;
    static constexpr int kInset = 4;
    // The `index` of the rules that are no invitation: the hosts' load failure ("Try again")
    // and the hosts store's notice that belongs to no machine ("Dismiss").
    static constexpr qint32 kHostsFailureRule = -1;
    static constexpr qint32 kHostsNoticeRule = -2;

    struct Inputs {
        SidebarModel model;
        // The groups and recovered rows when they are known already (`SidebarModel::regrouped`);
        // none: grouped afresh.
        std::optional<SidebarModel::Grouping> grouping;
        bool hasLoadedWorkspaces = false;
        QSet<QString> closedGroups;
        // The status line of a workspace (session commands issued from the sidebar).
        std::function<SessionStatusPresentation(const QString&)> statusLine;
        // The workspace the current command notice is about: when no workspace of the list
        // has that id any more, the line shows below the New workspace row, so the outcome
        // of a kill or a delete is still seen.
        std::optional<QString> noticeWorkspace;
        SessionStatusPresentation noticeLine;
        int sharedCount = 0;
        std::optional<QString> sharedFailure;
        // Agents mode.
        qsizetype hostCount = 0;
        bool hostsLoaded = false;
        std::optional<QString> hostsFailure;
        std::optional<HostsMessage> hostsNotice;
        QStringList inviteTexts;
    };

    QList<SidebarModel::HostGroup> groups;
    QList<const Workspace*> recoverable;
    QList<SidebarItem> items;
    QList<int> tops;  // the y of each item; one more entry for the total height

    static SidebarList workspaces(const Inputs& in);
    static SidebarList agents(const Inputs& in);

    // Gives an item another height (a wrapped status line) and lays the list out again.
    void setHeights(const QList<std::pair<qsizetype, int>>& heights);

    int totalHeight() const { return tops.isEmpty() ? 0 : tops.last(); }
    // The item at a y offset, or -1.
    qsizetype itemAt(int y) const;
    // The first and one-past-last items that intersect [top, bottom).
    std::pair<qsizetype, qsizetype> visible(int top, int bottom) const;

private:
    void add(SidebarItem item);
    void addStatusLine(const Inputs& in, const Workspace* workspace, qsizetype group);
    void layout();
};

// The title of a rule's button in the agents list, by the rule's `index`: "Try again" for the
// load failure, "Dismiss" for the hosts store's notice, "Accept" for an invitation.
QString ruleActionTitle(qint32 ruleIndex);

// The text of an invitation rule in the agents list.
QString invitationText(const QString& invitedBy, const QString& hostName,
                       const QString& unixUsername);

}  // namespace varnu

Q_DECLARE_TYPEINFO(varnu::SidebarItem, Q_RELOCATABLE_TYPE);
