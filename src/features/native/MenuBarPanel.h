#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "features/native/AttentionItem.h"
#include "features/native/NativeKit.h"
#include "features/native/NativeNotifier.h"
#include "state/AppPhase.h"

namespace varnu {

// What the tray's panel shows, as plain values: the app reads its coordinator, model and
// notifier into `MenuBarFacts`, and the tray draws the entries `MenuBarPanel::entries`
// gives, in order. No entry is decided by the widgets.
struct MenuBarFacts {
    AppPhase phase;
    bool hasMe = false;
    bool profileComplete = false;
    bool hasCurrentAccount = false;
    int workspaceCount = 0;
    QList<AttentionItem> attention;
    std::optional<QDateTime> lastRefreshedAt;
    std::optional<QString> lastRefreshFailure;
    bool isRefreshing = false;
    std::optional<QString> notice;
    bool notificationsAvailable = true;
    QString notificationsUnavailableReason;
    NativeNotifier::Consent consent = NativeNotifier::Consent::unknown;
    QDateTime now;
};

struct MenuBarEntry {
    enum class Kind {
        header,     // "Varnu" and the summary
        notice,     // the coordinator's notice, dismissable
        message,    // the state area's message; with a command, its button
        section,    // a section label
        workspace,  // one waiting workspace
        empty,      // the empty state: a line and its detail
        stale,      // the list may be out of date
        command,    // one command row
        note,       // a line of plain text (notifications unavailable)
        divider,
    };
    enum class Command {
        none,
        openMainWindow,
        dismissNotice,
        focusWorkspace,
        findWorkspace,
        newWorkspace,
        refresh,
        turnOnNotifications,
        notificationSettings,
        settings,
        quit,
    };

    Kind kind = Kind::divider;
    QString text;
    QString detail;  // header: the summary; empty: the second line; message: its button
    Command command = Command::none;
    bool enabled = true;
    std::optional<QString> symbol;
    std::optional<QString> shortcut;
    NativeKit::CommandTone tone = NativeKit::CommandTone::normal;
    Tone labelTone = Tone::quiet;
    // A workspace row's workspace and its end-to-end mark.
    QString workspaceId;
    bool locked = false;
    // The header's summary is drawn in the warning colour.
    bool summaryWarns = false;

    bool operator==(const MenuBarEntry&) const = default;
};

namespace MenuBarPanel {

QString summary(const MenuBarFacts& facts);
bool summaryWarns(const MenuBarFacts& facts);
// The second line of a waiting workspace's row.
QString subtitle(const AttentionItem& item);
// The notice under the list when the last refresh failed.
QString staleCopy(const MenuBarFacts& facts, const QString& failure);
QString refreshTitle(const MenuBarFacts& facts);
std::vector<MenuBarEntry> entries(const MenuBarFacts& facts);

}  // namespace MenuBarPanel

}  // namespace varnu
