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

// The same rule for the height the main pane shares with the shell pane under it: the main
// pane keeps a usable height (a few lines of the terminal, or the conversation's own), the
// shell pane keeps the height it was given while there is room, shrinks to its minimum when
// there is less, and closes when even that does not fit: the shell gives way first.
inline constexpr int kTerminalRows = 8;
inline constexpr int kConversationMinimumHeight = 200;
int terminalMinimumHeight(int cellHeight, int padding);

struct ShellFit {
    bool open = false;
    int height = 0;  // the shell pane's; the main pane takes the rest
    bool operator==(const ShellFit&) const = default;
};

// `available` is the height both panes share; `wanted` the shell pane's height now, or its
// preferred height when it is new.
ShellFit fitShell(int available, int mainMinimum, int shellMinimum, int wanted);

// The panes a workspace's page had open, kept across restarts for the most recent pages.
inline constexpr int kRememberedPages = 64;
QStringList recall(const QSettings& settings, const QString& workspaceId);
void remember(QSettings& settings, const QString& workspaceId, const QStringList& panes);

}  // namespace WorkspacePaneRoom
}  // namespace varnu
