#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QSettings;

namespace varnu {

// How the workspace page shares its width between the main pane (the terminal or the
// conversation) and the side panes beside it (diff, files). The main pane keeps a readable
// width; a side pane gets its preferred width while there is room, shrinks to its minimum
// when there is less, and when even the minimums do not fit, the pane opened longest ago
// closes first.
namespace WorkspacePaneRoom {

struct SidePane {
    QString name;
    int minimum = 0;
    int preferred = 0;
    bool operator==(const SidePane&) const = default;
};

struct Fit {
    // The panes that stay open, in the order given, and the width of each.
    QStringList kept;
    std::vector<int> widths;
    // The panes that had to close, oldest first.
    QStringList closed;
    bool operator==(const Fit&) const = default;
};

// `opened` is in the order the panes were opened, oldest first. The main pane gets at least
// `mainMinimum` whenever two side panes are shown; the pane opened last always stays, at
// its minimum when the window is too narrow for more.
Fit fit(int available, int mainMinimum, const std::vector<SidePane>& opened);

// The main pane's readable width: 80 columns of the terminal, or the conversation's own.
inline constexpr int kTerminalColumns = 80;
inline constexpr int kConversationMinimum = 480;
int terminalMinimum(double cellWidth, int padding);

// The panes a workspace's page had open, kept across restarts for the most recent pages.
inline constexpr int kRememberedPages = 64;
QStringList recall(const QSettings& settings, const QString& workspaceId);
void remember(QSettings& settings, const QString& workspaceId, const QStringList& panes);

}  // namespace WorkspacePaneRoom
}  // namespace varnu
