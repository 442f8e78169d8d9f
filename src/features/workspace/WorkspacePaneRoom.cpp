#include "features/workspace/WorkspacePaneRoom.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

#include "platform/UserDefaults.h"

namespace varnu::WorkspacePaneRoom {

Fit fit(int available, int mainMinimum, const std::vector<SidePane>& opened) {
    Fit out;
    std::size_t first = 0;
    const auto minimums = [&] {
        int sum = 0;
        for (std::size_t i = first; i < opened.size(); ++i)
            sum += opened[i].minimum;
        return sum;
    };
    while (first < opened.size() && mainMinimum + minimums() > available) {
        // The pane opened last always stays: a switch that closed its own pane at once
        // would seem to do nothing. Only the panes opened before it make room.
        if (first + 1 == opened.size())
            break;
        out.closed << opened[first++].name;
    }
    // What is left over the minimums goes to the newest pane first, up to its preferred
    // width; the main pane takes the rest.
    int spare = available - mainMinimum - minimums();
    out.widths.assign(opened.size() - first, 0);
    for (std::size_t i = opened.size(); i-- > first;) {
        const SidePane& pane = opened[i];
        const int grow = std::clamp(pane.preferred - pane.minimum, 0, std::max(0, spare));
        out.widths[i - first] = pane.minimum + grow;
        spare -= grow;
    }
    for (std::size_t i = first; i < opened.size(); ++i)
        out.kept << opened[i].name;
    return out;
}

int terminalMinimum(double cellWidth, int padding) {
    return int(std::ceil(kTerminalColumns * cellWidth)) + padding;
}

int terminalMinimumHeight(int cellHeight, int padding) {
    return kTerminalRows * cellHeight + padding;
}

ShellFit fitShell(int available, int mainMinimum, int shellMinimum, int wanted) {
    const int room = available - mainMinimum;
    if (room < shellMinimum)
        return {};
    return {true, std::clamp(wanted, shellMinimum, room)};
}

QStringList recall(const QSettings& settings, const QString& workspaceId) {
    for (const QString& entry : UserDefaults::workspacePanes.read(settings)) {
        QStringList words = entry.split(u' ', Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.takeFirst() == workspaceId)
            return words;
    }
    return {};
}

void remember(QSettings& settings, const QString& workspaceId, const QStringList& panes) {
    if (workspaceId.isEmpty() || workspaceId.contains(u' '))
        return;
    QStringList entries = UserDefaults::workspacePanes.read(settings);
    const QString prefix = workspaceId + u' ';
    entries.removeIf([&](const QString& e) { return e == workspaceId || e.startsWith(prefix); });
    if (!panes.isEmpty())
        entries << (QStringList{workspaceId} + panes).join(u' ');
    while (entries.size() > kRememberedPages)
        entries.removeFirst();
    UserDefaults::workspacePanes.write(settings, entries);
}

}  // namespace varnu::WorkspacePaneRoom
