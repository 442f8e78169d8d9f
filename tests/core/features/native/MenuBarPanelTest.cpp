// What the tray's panel lists in each state of the app: the state messages, the waiting
// workspaces, the empty and stale texts, the commands and the notifications row.
#include <gtest/gtest.h>

#include "features/native/MenuBarPanel.h"
#include "features/native/NativeKit.h"

namespace varnu {
namespace {

using EntryKind = MenuBarEntry::Kind;
using Command = MenuBarEntry::Command;
using Consent = NativeNotifier::Consent;

// A fixed time keeps the ages in the texts exact, since they are computed from the facts' own now
// and not from the system clock.
const QDateTime kNow(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC);

// The baseline that each test copies and then changes in one or two facts, so a difference in the
// entries can be traced to those facts. As it stands, nothing is waiting and the panel shows a
// single empty entry.
MenuBarFacts ready() {
    MenuBarFacts f;
    f.phase = AppPhase::ready();
    f.hasMe = true;
    f.profileComplete = true;
    f.hasCurrentAccount = true;
    f.workspaceCount = 4;
    f.consent = Consent::granted;
    f.now = kNow;
    return f;
}

// The id, name and host all differ, so a row that showed the wrong one would be noticed. The
// sealed flag is what later appears as the row's lock.
AttentionItem waiting(const QString& id, WorkspaceStatus status, bool sealed = false) {
    AttentionItem item;
    item.id = id;
    item.name = QStringLiteral("ws-") + id;
    item.hostName = QStringLiteral("studio");
    item.status = status;
    item.e2eEnabled = sealed;
    return item;
}

// Keeps the panel's order, which lets the tests index into the result to check which entry comes
// first.
std::vector<MenuBarEntry> of(const std::vector<MenuBarEntry>& entries, EntryKind kind) {
    std::vector<MenuBarEntry> out;
    for (const MenuBarEntry& e : entries)
        if (e.kind == kind)
            out.push_back(e);
    return out;
}

// The kind has to be compared as well as the command, because other entries carry commands too: a
// state message can hold openMainWindow and the notice holds dismissNotice. Without that check, a
// message's button could be taken for the row of the same command.
std::optional<MenuBarEntry> command(const std::vector<MenuBarEntry>& entries, Command c) {
    for (const MenuBarEntry& e : entries)
        if (e.kind == EntryKind::command && e.command == c)
            return e;
    return std::nullopt;
}

TEST(MenuBarPanel, TheStateAreaFollowsThePhaseUserAndOrganisation) {
    struct Case {
        const char* name;
        MenuBarFacts facts;
        // Also selects the branch taken in the loop: an empty text expects the normal list and no
        // message at all.
        QString message;  // empty: the list
        bool button;
        QString summary;
    };
    MenuBarFacts signedOut = ready();
    signedOut.phase = AppPhase::signedOut(QStringLiteral("Your session ended."));
    MenuBarFacts launching = ready();
    launching.phase = AppPhase::launching();
    MenuBarFacts noProfile = ready();
    noProfile.profileComplete = false;
    // Only hasMe is cleared and profileComplete stays true, so this shows that a user who is not
    // loaded leads to the same message as an unfinished profile.
    MenuBarFacts reconnectingNoMe = ready();
    reconnectingNoMe.phase = AppPhase::reconnecting();
    reconnectingNoMe.hasMe = false;
    MenuBarFacts noOrganisation = ready();
    noOrganisation.hasCurrentAccount = false;
    // The signed-out case carries its own reason, "Your session ended.", yet the panel keeps its
    // fixed sentence. Only the signed-out and launching phases replace the summary; the others
    // still report on the attention list, which is empty here.
    const Case cases[] = {
        {"signed out", signedOut, "Sign in to see your workspaces.", true, "not signed in"},
        {"launching", launching, "Varnu is starting up.", false, "starting\u2026"},
        {"profile", noProfile, "Finish setting up your account before opening a workspace.", true,
         "nothing needs you"},
        {"reconnecting before me", reconnectingNoMe,
         "Finish setting up your account before opening a workspace.", true, "nothing needs you"},
        {"organisation", noOrganisation,
         "You're not in an organisation yet \u2014 that's where workspaces live.", true,
         "nothing needs you"},
        {"ready", ready(), QString(), false, "nothing needs you"},
    };
    for (const Case& c : cases) {
        const std::vector<MenuBarEntry> entries = MenuBarPanel::entries(c.facts);
        // An assertion that stops the test, because the summary on the next line is only
        // meaningful if the first entry is the header.
        ASSERT_EQ(entries.front().kind, EntryKind::header) << c.name;
        EXPECT_EQ(entries.front().detail, c.summary) << c.name;
        const std::vector<MenuBarEntry> messages = of(entries, EntryKind::message);
        if (c.message.isEmpty()) {
            // The list and a state message exclude each other: without a message there is exactly
            // one empty entry, as nothing is waiting.
            EXPECT_TRUE(messages.empty()) << c.name;
            EXPECT_EQ(of(entries, EntryKind::empty).size(), 1u) << c.name;
            continue;
        }
        // Must stop the test on failure, since the lines below index the first message.
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].text, c.message) << c.name;
        // The button is expressed through the message's command, so the launching message, which
        // offers nothing to do, must not hold openMainWindow.
        EXPECT_EQ(messages[0].command == Command::openMainWindow, c.button) << c.name;
        EXPECT_EQ(messages[0].detail, c.button ? "Open Varnu" : "") << c.name;
        EXPECT_TRUE(of(entries, EntryKind::workspace).empty()) << c.name;
    }
}

TEST(MenuBarPanel, CommandsNeedAReadyPhaseExceptOpenSettingsAndQuit) {
    for (const AppPhase& phase : {AppPhase::signedOut(), AppPhase::launching(), AppPhase::ready(),
                                  AppPhase::reconnecting()}) {
        MenuBarFacts f = ready();
        f.phase = phase;
        // Reconnecting counts as usable, so a dropped connection does not disable the workspace
        // commands. Signed out and launching do.
        const bool on = phase.is(AppPhase::Kind::Ready) || phase.is(AppPhase::Kind::Reconnecting);
        const std::vector<MenuBarEntry> e = MenuBarPanel::entries(f);
        EXPECT_TRUE(command(e, Command::openMainWindow)->enabled);
        EXPECT_TRUE(command(e, Command::settings)->enabled);
        EXPECT_TRUE(command(e, Command::quit)->enabled);
        EXPECT_EQ(command(e, Command::quit)->tone, NativeKit::CommandTone::quiet);
        EXPECT_EQ(command(e, Command::findWorkspace)->enabled, on);
        EXPECT_EQ(command(e, Command::newWorkspace)->enabled, on);
        EXPECT_EQ(command(e, Command::refresh)->enabled, on);
    }
    MenuBarFacts f = ready();
    // With no refresh recorded there is no age to show, so the label stays bare.
    EXPECT_EQ(command(MenuBarPanel::entries(f), Command::refresh)->text, "Refresh");
    // 150 seconds are two and a half minutes, and the age is rounded down to 2 min.
    f.lastRefreshedAt = kNow.addSecs(-150);
    EXPECT_EQ(command(MenuBarPanel::entries(f), Command::refresh)->text,
              "Refresh \u00b7 checked 2 min ago");
    // The last refresh time is still set, so this also shows that the running refresh wins over
    // the "checked" text. The row is disabled at the same time, although the phase is ready.
    f.isRefreshing = true;
    const std::optional<MenuBarEntry> refresh = command(MenuBarPanel::entries(f), Command::refresh);
    EXPECT_EQ(refresh->text, "Refreshing\u2026");
    EXPECT_FALSE(refresh->enabled);
}

TEST(MenuBarPanel, WaitingWorkspacesAreListedInOrderWithTheirReasonAndLock) {
    MenuBarFacts f = ready();
    // One item for each reason, with only the first sealed, so a lock that ignored the flag would
    // fail on one of the first two rows.
    f.attention = {waiting("a", WorkspaceStatus::awaitingInput, true),
                   waiting("b", WorkspaceStatus::idle), waiting("c", WorkspaceStatus::failed)};
    std::vector<MenuBarEntry> e = MenuBarPanel::entries(f);
    EXPECT_EQ(e.front().detail, "3 waiting");
    EXPECT_TRUE(e.front().summaryWarns);
    const std::vector<MenuBarEntry> sections = of(e, EntryKind::section);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].text, "Waiting for you");
    EXPECT_EQ(sections[0].labelTone, Tone::waiting);
    const std::vector<MenuBarEntry> rows = of(e, EntryKind::workspace);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].workspaceId, "a");
    EXPECT_EQ(rows[0].detail, "studio \u00b7 asking permission");
    EXPECT_TRUE(rows[0].locked);
    EXPECT_EQ(rows[1].detail, "studio \u00b7 finished its turn");
    EXPECT_FALSE(rows[1].locked);
    // A failed workspace is worded like a finished one, the same rule the alert texts follow.
    EXPECT_EQ(rows[2].detail, "studio \u00b7 finished its turn");
    EXPECT_TRUE(of(e, EntryKind::empty).empty());

    // While reconnecting, the rows and the count stay, but the summary stops warning because the
    // list may be out of date.
    f.phase = AppPhase::reconnecting();
    e = MenuBarPanel::entries(f);
    EXPECT_EQ(e.front().detail, "3 waiting");
    EXPECT_FALSE(e.front().summaryWarns);
    // The connection state gets a section of its own, placed ahead of the waiting one, so index 0
    // below is the "Reconnecting" heading.
    ASSERT_EQ(of(e, EntryKind::section).size(), 2u);
    EXPECT_EQ(of(e, EntryKind::section)[0].text, "Reconnecting\u2026");
    EXPECT_EQ(of(e, EntryKind::workspace).size(), 3u);

    // The phase is still reconnecting here. Fifty items produce fifty rows, so the panel's entries
    // are not cut to a maximum.
    f.attention.clear();
    for (int i = 0; i < 50; ++i)
        f.attention.append(waiting(QString::number(i), WorkspaceStatus::idle));
    EXPECT_EQ(of(MenuBarPanel::entries(f), EntryKind::workspace).size(), 50u);
}

TEST(MenuBarPanel, EmptyAndStaleTexts) {
    struct Case {
        int count;
        const char* line;
        const char* detail;
    };
    // The count picks the words: 0 changes both lines and suggests creating a workspace, 1 takes
    // the singular "workspace" and 4 the plural.
    for (const Case& c :
         {Case{0, "No workspaces yet.", "Create one with Ctrl+Shift+N, or from the web app."},
          Case{1, "Nothing is waiting on you.", "1 workspace in this organisation."},
          Case{4, "Nothing is waiting on you.", "4 workspaces in this organisation."}}) {
        MenuBarFacts f = ready();
        f.workspaceCount = c.count;
        const std::vector<MenuBarEntry> empty = of(MenuBarPanel::entries(f), EntryKind::empty);
        ASSERT_EQ(empty.size(), 1u);
        EXPECT_EQ(empty[0].text, QString::fromUtf8(c.line));
        EXPECT_EQ(empty[0].detail, QString::fromUtf8(c.detail));
    }
    MenuBarFacts f = ready();
    EXPECT_TRUE(of(MenuBarPanel::entries(f), EntryKind::stale).empty());
    // A failure with no successful refresh before it means the list was never loaded, so the text
    // says that its emptiness proves nothing. The server's reason follows in brackets.
    f.lastRefreshFailure = QStringLiteral("The server refused the connection.");
    ASSERT_EQ(of(MenuBarPanel::entries(f), EntryKind::stale).size(), 1u);
    EXPECT_EQ(of(MenuBarPanel::entries(f), EntryKind::stale)[0].text,
              "Varnu hasn't been able to reach the control plane yet, so this list is empty "
              "because we don't know, not because there's nothing. (The server refused the "
              "connection.)");
    // With an earlier success the same failure reads differently: 180 seconds give "3 min ago" and
    // the list is presented as old rather than unknown.
    f.lastRefreshedAt = kNow.addSecs(-180);
    EXPECT_EQ(of(MenuBarPanel::entries(f), EntryKind::stale)[0].text,
              "Can't reach Varnu \u2014 showing what we knew 3 min ago. (The server refused the "
              "connection.)");
}

TEST(MenuBarPanel, TheNoticeAndTheNotificationsRow) {
    MenuBarFacts f = ready();
    EXPECT_TRUE(of(MenuBarPanel::entries(f), EntryKind::notice).empty());
    f.notice = QStringLiteral("Varnu can't find that workspace in this organisation.");
    std::vector<MenuBarEntry> e = MenuBarPanel::entries(f);
    // The notice is expected as the third entry. The size check comes first so that a shorter list
    // yields the divider kind and fails the comparison instead of being read past its end.
    ASSERT_EQ(e.size() > 2 ? e[2].kind : EntryKind::divider, EntryKind::notice);
    EXPECT_EQ(e[2].command, Command::dismissNotice);

    struct Case {
        bool available;
        Consent consent;
        // The one notifications command expected, or nullopt when neither may appear.
        std::optional<Command> row;
    };
    // Unknown and notAsked both lead to the offer to turn notifications on, while denied leads to
    // the settings. In the last case consent is granted but the service is unavailable, so a note
    // replaces the commands.
    for (const Case& c : {Case{true, Consent::unknown, Command::turnOnNotifications},
                          Case{true, Consent::notAsked, Command::turnOnNotifications},
                          Case{true, Consent::granted, std::nullopt},
                          Case{true, Consent::denied, Command::notificationSettings},
                          Case{false, Consent::granted, std::nullopt}}) {
        MenuBarFacts g = ready();
        g.notificationsAvailable = c.available;
        // Set in all five cases, including those where the service is available, so the note has
        // to depend on availability and not on a reason being present.
        g.notificationsUnavailableReason = QStringLiteral("No notification service is running.");
        g.consent = c.consent;
        e = MenuBarPanel::entries(g);
        // Both commands are looked up every time, so a case fails if the wrong one appears beside
        // the right one.
        const bool turnOn = command(e, Command::turnOnNotifications).has_value();
        const bool off = command(e, Command::notificationSettings).has_value();
        EXPECT_EQ(turnOn, c.row == Command::turnOnNotifications);
        EXPECT_EQ(off, c.row == Command::notificationSettings);
        if (off) {
            EXPECT_EQ(command(e, Command::notificationSettings)->text,
                      "Notifications are off \u2014 open Settings");
            EXPECT_EQ(command(e, Command::notificationSettings)->tone,
                      NativeKit::CommandTone::quiet);
        }
        const std::vector<MenuBarEntry> notes = of(e, EntryKind::note);
        EXPECT_EQ(notes.size(), c.available ? 0u : 1u);
        if (!c.available) {
            EXPECT_EQ(notes[0].text, "No notification service is running.");
        }
    }
}

TEST(NativeKit, TonesPickTheirPaletteRoles) {
    using NativeKit::CommandTone;
    EXPECT_EQ(NativeKit::commandTitle(CommandTone::normal, true), Role::Text);
    EXPECT_EQ(NativeKit::commandTitle(CommandTone::quiet, true), Role::TextMid);
    // A disabled command is faint whatever its tone, so normal and quiet differ only while
    // enabled.
    EXPECT_EQ(NativeKit::commandTitle(CommandTone::normal, false), Role::TextFaint);
    EXPECT_EQ(NativeKit::commandTitle(CommandTone::quiet, false), Role::TextFaint);
    EXPECT_EQ(NativeKit::sectionLabel(Tone::quiet), Role::TextDim);
    EXPECT_EQ(NativeKit::sectionLabel(Tone::waiting), Role::Warning);
    EXPECT_EQ(NativeKit::sectionLabel(Tone::failed), Role::Danger);
    // Notice bars and section labels share their roles for waiting and failed, and part only for
    // quiet: Border for a bar, TextDim for a label.
    EXPECT_EQ(NativeKit::noticeBar(Tone::quiet), Role::Border);
    EXPECT_EQ(NativeKit::noticeBar(Tone::waiting), Role::Warning);
    EXPECT_EQ(NativeKit::noticeBar(Tone::failed), Role::Danger);
    using B = NativeKit::ButtonColours;
    EXPECT_EQ(NativeKit::button(true, true), (B{Role::Bg, Role::Text, std::nullopt}));
    // Against the line above, only the second flag changes, and with it only the second role, from
    // Text to TextFaint.
    EXPECT_EQ(NativeKit::button(true, false), (B{Role::Bg, Role::TextFaint, std::nullopt}));
    // With the first flag false, the second role is left out and Border appears as the third, the
    // reverse of the two cases above.
    EXPECT_EQ(NativeKit::button(false, true), (B{Role::Text, std::nullopt, Role::Border}));
}

}  // namespace
}  // namespace varnu
