/*
 * Builds the menu-bar panel as a flat list of entries from a snapshot of facts, without drawing or
 * running anything. entries() lays out the header, an optional notice, a body, the commands and
 * the closing group, with dividers between them. The body is a single message until the account is
 * usable, then the list from appendList. Rows name what a press should do through a Command value
 * instead of calling it.
 */
#include "features/native/MenuBarPanel.h"

#include "features/native/NativeChrome.h"

namespace varnu::MenuBarPanel {

namespace {

using Entry = MenuBarEntry;
using Kind = MenuBarEntry::Kind;
using Command = MenuBarEntry::Command;

// Reconnecting counts as ready, so search, creation and refresh are not switched off while the
// connection is being restored.
bool isReady(const AppPhase& phase) {
    return phase.is(AppPhase::Kind::Ready) || phase.is(AppPhase::Kind::Reconnecting);
}

// With a button, `detail` carries the button's caption, whereas in a workspace row it holds the
// subtitle.
Entry message(const QString& text, bool withButton) {
    Entry e;
    e.kind = Kind::message;
    e.text = text;
    if (withButton) {
        e.detail = QStringLiteral("Open Varnu");
        e.command = Command::openMainWindow;
    }
    return e;
}

Entry command(const QString& title, const char* symbol, const char* shortcut, Command action,
              bool enabled, NativeKit::CommandTone tone = NativeKit::CommandTone::normal) {
    Entry e;
    e.kind = Kind::command;
    e.text = title;
    e.command = action;
    e.enabled = enabled;
    e.tone = tone;
    if (symbol)
        e.symbol = QString::fromLatin1(symbol);
    if (shortcut)
        e.shortcut = QString::fromUtf8(shortcut);
    return e;
}

// A default-built entry stands for the divider, so a change to the defaults of MenuBarEntry shows
// here.
Entry divider() {
    return Entry{};
}

// Reconnecting adds a label above the list but does not replace it, so the items in the facts stay
// visible.
void appendList(const MenuBarFacts& facts, std::vector<Entry>& out) {
    if (facts.phase.is(AppPhase::Kind::Reconnecting)) {
        Entry label;
        label.kind = Kind::section;
        label.text = QStringLiteral("Reconnecting\u2026");
        label.labelTone = Tone::waiting;
        out.push_back(label);
    }
    if (!facts.attention.isEmpty()) {
        Entry label;
        label.kind = Kind::section;
        label.text = QStringLiteral("Waiting for you");
        label.labelTone = Tone::waiting;
        out.push_back(label);
        for (const AttentionItem& item : facts.attention) {
            Entry row;
            row.kind = Kind::workspace;
            row.text = item.name;
            row.detail = subtitle(item);
            row.command = Command::focusWorkspace;
            row.workspaceId = item.id;
            row.locked = item.e2eEnabled;
            out.push_back(row);
        }
    } else {
        Entry empty;
        empty.kind = Kind::empty;
        // No workspace at all gets a hint on making one; otherwise the count is shown, as in `1
        // workspace` or `3 workspaces`.
        if (facts.workspaceCount == 0) {
            empty.text = QStringLiteral("No workspaces yet.");
            empty.detail = QStringLiteral("Create one with Ctrl+Shift+N, or from the web app.");
        } else {
            empty.text = QStringLiteral("Nothing is waiting on you.");
            empty.detail = QString::number(facts.workspaceCount) + QStringLiteral(" workspace") +
                           (facts.workspaceCount == 1 ? QString() : QStringLiteral("s")) +
                           QStringLiteral(" in this organisation.");
        }
        out.push_back(empty);
    }
    // Comes last and adds to the list, so old rows stay on view with the reason they may be out of
    // date.
    if (facts.lastRefreshFailure) {
        Entry stale;
        stale.kind = Kind::stale;
        stale.text = staleCopy(facts, *facts.lastRefreshFailure);
        out.push_back(stale);
    }
}

}  // namespace

// Signed out and launching are settled before the attention list is looked at, so a leftover list
// cannot put a count in the header.
QString summary(const MenuBarFacts& facts) {
    if (facts.phase.is(AppPhase::Kind::SignedOut))
        return QStringLiteral("not signed in");
    if (facts.phase.is(AppPhase::Kind::Launching))
        return QStringLiteral("starting\u2026");
    if (facts.attention.isEmpty())
        return QStringLiteral("nothing needs you");
    return QString::number(facts.attention.size()) + QStringLiteral(" waiting");
}

// Stricter than summary(): while Reconnecting, the header may read `2 waiting` but does not warn.
bool summaryWarns(const MenuBarFacts& facts) {
    return facts.phase.is(AppPhase::Kind::Ready) && !facts.attention.isEmpty();
}

QString subtitle(const AttentionItem& item) {
    return item.hostName + QStringLiteral(" \u00b7 ") +
           (item.status == WorkspaceStatus::awaitingInput ? QStringLiteral("asking permission")
                                                          : QStringLiteral("finished its turn"));
}

// The two wordings separate old knowledge from none: with an earlier refresh the text gives its
// age, without one it says the empty list proves nothing.
QString staleCopy(const MenuBarFacts& facts, const QString& failure) {
    if (facts.lastRefreshedAt)
        return QStringLiteral("Can't reach Varnu \u2014 showing what we knew ") +
               NativeChrome::relative(*facts.lastRefreshedAt, facts.now) + QStringLiteral(". (") +
               failure + QStringLiteral(")");
    return QStringLiteral(
               "Varnu hasn't been able to reach the control plane yet, so this list is empty "
               "because we don't know, not because there's nothing. (") +
           failure + QStringLiteral(")");
}

// A running refresh wins over the time of the last one; entries() disables the command in the same
// state.
QString refreshTitle(const MenuBarFacts& facts) {
    if (facts.isRefreshing)
        return QStringLiteral("Refreshing\u2026");
    if (facts.lastRefreshedAt)
        return QStringLiteral("Refresh \u00b7 checked ") +
               NativeChrome::relative(*facts.lastRefreshedAt, facts.now);
    return QStringLiteral("Refresh");
}

std::vector<MenuBarEntry> entries(const MenuBarFacts& facts) {
    std::vector<Entry> out;
    Entry header;
    header.kind = Kind::header;
    header.text = QStringLiteral("Varnu");
    header.detail = summary(facts);
    header.summaryWarns = summaryWarns(facts);
    out.push_back(header);
    out.push_back(divider());
    // The notice brings its own divider, so without a notice the header's divider is not doubled.
    if (facts.notice) {
        Entry notice;
        notice.kind = Kind::notice;
        notice.text = *facts.notice;
        notice.command = Command::dismissNotice;
        out.push_back(notice);
        out.push_back(divider());
    }

    const AppPhase& phase = facts.phase;
    // The order matters: the account facts are consulted after the signed-out and launching
    // phases, so those phases give their own message and not the one about account setup.
    if (phase.is(AppPhase::Kind::SignedOut))
        out.push_back(message(QStringLiteral("Sign in to see your workspaces."), true));
    else if (phase.is(AppPhase::Kind::Launching))
        out.push_back(message(QStringLiteral("Varnu is starting up."), false));
    else if (!facts.hasMe || !facts.profileComplete)
        out.push_back(message(
            QStringLiteral("Finish setting up your account before opening a workspace."), true));
    else if (!facts.hasCurrentAccount)
        out.push_back(message(QStringLiteral("You're not in an organisation yet \u2014 that's "
                                             "where workspaces live."),
                              true));
    else
        appendList(facts, out);
    out.push_back(divider());

    // Gates finding, creating and refreshing; opening the window, settings and quitting stay
    // enabled in any phase.
    const bool ready = isReady(phase);
    out.push_back(
        command(QStringLiteral("Open Varnu"), "macwindow", nullptr, Command::openMainWindow, true));
    out.push_back(command(QStringLiteral("Find workspace\u2026"), "magnifyingglass", "Ctrl+Shift+K",
                          Command::findWorkspace, ready));
    out.push_back(command(QStringLiteral("New workspace\u2026"), "plus", "Ctrl+Shift+N",
                          Command::newWorkspace, ready));
    out.push_back(command(refreshTitle(facts), "arrow.clockwise", "F5", Command::refresh,
                          ready && !facts.isRefreshing));
    using Consent = NativeNotifier::Consent;
    // At most one notification row is added. Unavailability is tested first, so the reason shows
    // whatever the consent says; a consent other than unknown, notAsked or denied adds no row.
    if (!facts.notificationsAvailable) {
        Entry note;
        note.kind = Kind::note;
        note.text = facts.notificationsUnavailableReason;
        out.push_back(note);
    } else if (facts.consent == Consent::unknown || facts.consent == Consent::notAsked) {
        out.push_back(command(QStringLiteral("Turn on notifications\u2026"), "bell", nullptr,
                              Command::turnOnNotifications, true));
    } else if (facts.consent == Consent::denied) {
        // The desktop keeps no permission of its own: the switch is in the app's settings.
        out.push_back(command(QStringLiteral("Notifications are off \u2014 open Settings"),
                              "bell.slash", nullptr, Command::notificationSettings, true,
                              NativeKit::CommandTone::quiet));
    }
    out.push_back(divider());
    out.push_back(
        command(QStringLiteral("Settings\u2026"), "gearshape", "Ctrl+,", Command::settings, true));
    out.push_back(command(QStringLiteral("Quit Varnu"), "power", "Ctrl+Shift+Q", Command::quit,
                          true, NativeKit::CommandTone::quiet));
    return out;
}

}  // namespace varnu::MenuBarPanel
