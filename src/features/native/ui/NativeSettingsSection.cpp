/*
 * Builds the rows for opening at login, the tray icon and notifications, and keeps them in step
 * with the objects they control. The constructor creates the widgets once, leaves the texts that
 * vary empty, and wires two directions. A click calls a setter on the login entry, the coordinator
 * or the notifier; a changed signal from one of them, or from the subscriptions, runs follow().
 * follow() rereads all of them and sets checks, texts and visibility in one pass, so it doesn't
 * matter which object changed. Showing the section asks the login entry and the notifier to look
 * again.
 */
#include "features/native/ui/NativeSettingsSection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Palette.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/KitDot.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "features/native/WorkspaceNotificationSubscriptions.h"
#include "features/native/ui/NativeButton.h"
#include "features/native/ui/NativeNotice.h"
#include "features/native/ui/NativeSwitch.h"
#include "platform/LaunchAtLogin.h"

namespace varnu {

namespace {
constexpr int kDotSide = 6;

ThemedLabel* text(const QString& s, qreal points, Role role, QWidget* parent) {
    return ThemedLabel::wrapping(s, VarnuFont::font(VarnuFont::Face::Regular, points), role,
                                 parent);
}

ThemedLabel* explanation(const QString& s, QWidget* parent) {
    return text(s, 12, Role::TextMid, parent);
}

QVBoxLayout* rowLayout(QWidget* row) {
    auto* layout = BareBox::columnOf(row, Spacing::m);
    return layout;
}

// A setting led by its switch and what it does, with room for more lines below.
struct SwitchRow {
    // These are plain handles: the widgets belong to the Qt parent tree under `row`, so copying or
    // dropping the struct destroys nothing.
    QWidget* row;
    QVBoxLayout* lines;
    NativeSwitch* toggle;
    ThemedLabel* help;
};

// Stacks the switch and then its help in one column, so whatever a caller adds to `lines`
// afterwards lands below the help. `name` becomes the switch's object name and is read as Latin-1,
// so keep it to plain ASCII. `help` may be empty when the text is set later, as the mute row does.
SwitchRow switchRow(const QString& title, const char* name, const QString& help, QWidget* parent) {
    auto* row = new QWidget(parent);
    QVBoxLayout* lines = rowLayout(row);
    auto* toggle = new NativeSwitch(title, row);
    toggle->setObjectName(QString::fromLatin1(name));
    lines->addWidget(toggle);
    ThemedLabel* helpLabel = explanation(help, row);
    lines->addWidget(helpLabel);
    return {row, lines, toggle, helpLabel};
}

// follow() swaps this text with the next one each time it reads the mute state, so the help
// describes the state the switch is in now.
const QString kMutedHelp = QStringLiteral(
    "Muted. Nothing is posted while this is on \u2014 the tray count and the launcher badge "
    "carry on counting, and your phone and browser are unaffected. Switch it back off here.");
const QString kUnmutedHelp = QStringLiteral(
    "Silences Varnu without taking back its permission, so it can be switched back on from "
    "this row.");
}  // namespace

QString NativeSettingsSection::subscriptionSummary(bool hasLoaded, qsizetype subscribed) {
    // Tested before the count, because a list that hasn't been read also has no entries and would
    // otherwise be reported as "No workspace is set to notify you".
    if (!hasLoaded)
        return QStringLiteral(
            "Varnu hasn't read your per-workspace notification settings on this computer yet.");
    if (subscribed == 0)
        return QStringLiteral(
            "No workspace is set to notify you right now. Open one's \u22ef menu and choose "
            "\u201cNotify me\u201d.");
    // The second argument is only the plural ending: 1 gives "1 workspace set to notify you", 3
    // gives "3 workspaces set to notify you".
    return QStringLiteral(
               "%1 workspace%2 set to notify you. The same setting is used by Varnu "
               "in your browser \u2014 there is one list, not one per device.")
        .arg(subscribed)
        .arg(subscribed == 1 ? QString() : QStringLiteral("s"));
}

NativeSettingsSection::NativeSettingsSection(VarnuNative& native, QWidget* parent)
    : QWidget(parent), m_native(&native) {
    setObjectName(QStringLiteral("nativeSettingsSection"));
    auto* section = BareBox::columnOf(this, Spacing::xl);
    // The click handlers below capture this guarded pointer by value. It turns null when the
    // VarnuNative object is destroyed, so a click after that does nothing.
    QPointer<VarnuNative> coordinator(&native);

    // Open at login.
    const SwitchRow login = switchRow(
        QStringLiteral("Open Varnu at login"), "settingsOpenAtLogin",
        QStringLiteral("Off by default. Varnu opens its window as well as its tray icon \u2014 "
                       "closing the window (Ctrl+Shift+W) leaves it running in the tray."),
        this);
    QWidget* loginRow = login.row;
    m_login = login.toggle;
    // Both notices start empty; follow() fills them and decides whether they show. The first
    // explains why the switch can't be used, the second reports the last error, and the two are
    // independent of each other.
    m_loginReason = new NativeNotice(QString(), Tone::waiting, {}, loginRow);
    m_loginError = new NativeNotice(QString(), Tone::failed, {}, loginRow);
    login.lines->addWidget(m_loginReason);
    login.lines->addWidget(m_loginError);
    // Listens to clicked and not toggled: setChecked() in follow() emits toggled but never
    // clicked, so redrawing the row from the entry's state doesn't write that state back. The
    // login entry is looked up at each click because the coordinator may have none.
    connect(m_login, &QAbstractButton::clicked, this, [coordinator](bool on) {
        if (coordinator && coordinator->launchAtLogin())
            coordinator->launchAtLogin()->set(on);
    });
    section->addWidget(loginRow);
    section->addWidget(new BillingHairline(Qt::Horizontal, Role::Hairline, this));

    // The tray icon.
    const SwitchRow tray = switchRow(
        QStringLiteral("Show Varnu in the tray"), "settingsTrayIcon",
        QStringLiteral("The tray icon counts the workspaces waiting on you and lists them. "
                       "Turning it off changes nothing else \u2014 the launcher badge and "
                       "notifications carry on."),
        this);
    QWidget* trayRow = tray.row;
    m_tray = tray.toggle;
    // Shown by follow() only while the tray icon is off.
    m_trayOnlyPlace = text(QStringLiteral("This is the only place it can be switched back on."), 11,
                           Role::TextDim, trayRow);
    tray.lines->addWidget(m_trayOnlyPlace);
    // Uses clicked for the same reason as the login switch, so that follow() can set the check
    // without calling setMenuBarVisible() again.
    connect(m_tray, &QAbstractButton::clicked, this, [coordinator](bool on) {
        if (coordinator)
            coordinator->setMenuBarVisible(on);
    });
    section->addWidget(trayRow);
    section->addWidget(new BillingHairline(Qt::Horizontal, Role::Hairline, this));

    // Notifications.
    auto* notifyRow = new QWidget(this);
    auto* notify = rowLayout(notifyRow);
    notify->addWidget(text(QStringLiteral("Notifications"), 13, Role::Text, notifyRow));
    notify->addWidget(explanation(
        QStringLiteral("Varnu notifies you when a workspace needs you \u2014 the agent finished "
                       "its turn, it is asking permission, or the session failed. It notifies "
                       "you about the workspaces you asked it to, and no others: the switch is "
                       "\u201cNotify me\u201d in a workspace's \u22ef menu, and a bell on its "
                       "row says it is on."),
        notifyRow));
    // Left empty here; follow() writes it through subscriptionSummary() whenever the subscriptions
    // change.
    m_summary = text(QString(), 11, Role::TextDim, notifyRow);
    m_summary->setObjectName(QStringLiteral("settingsSubscriptionSummary"));
    notify->addWidget(m_summary);
    m_unavailable = new NativeNotice(QString(), Tone::waiting, {}, notifyRow);
    notify->addWidget(m_unavailable);
    NativeNotifier* notifier = &native.notifier();
    // The button's action holds its own guarded pointer to the notifier, since it is a plain
    // callback with no Qt connection here that would end with the notifier.
    auto* turnOn = new NativeButton(
        QStringLiteral("Turn on notifications"), true, true,
        [notifier = QPointer<NativeNotifier>(notifier)] {
            if (notifier)
                notifier->setAllowed(true);
        },
        notifyRow);
    turnOn->setObjectName(QStringLiteral("settingsTurnOnNotifications"));
    m_turnOn = turnOn;
    m_denied = new NativeNotice(
        QStringLiteral("Notifications are switched off for Varnu on this computer. Turn them on "
                       "here to be told when a workspace needs you."),
        Tone::waiting, {}, notifyRow);
    notify->addWidget(m_denied);
    // The stretch takes up the spare width, so the button keeps its own size at the leading edge
    // and isn't spread over the row.
    auto* turnOnRow = new QHBoxLayout;
    turnOnRow->addWidget(turnOn);
    turnOnRow->addStretch(1);
    notify->addLayout(turnOnRow);
    m_granted = new QWidget(notifyRow);
    m_granted->setObjectName(QStringLiteral("settingsNotificationsOn"));
    auto* grantedRow = BareBox::rowOf(m_granted, Spacing::m);
    grantedRow->addWidget(
        new KitDot([](const Palette& pal) { return pal.success; }, kDotSide, m_granted), 0,
        Qt::AlignVCenter);
    // The stretch factor of 1 gives the text all the width the dot leaves.
    grantedRow->addWidget(text(QStringLiteral("On \u2014 Varnu is allowed to notify you."), 12,
                               Role::TextMid, m_granted),
                          1);
    notify->addWidget(m_granted);

    // The help is passed empty because it depends on the mute state, which follow() reads before
    // the constructor returns.
    const SwitchRow mute = switchRow(QStringLiteral("Mute notifications on this computer"),
                                     "settingsMuteNotifications", QString(), notifyRow);
    m_muteRow = mute.row;
    m_mute = mute.toggle;
    m_muteHelp = mute.help;
    // The notifier is the connection's context object, so Qt drops the connection when the
    // notifier is destroyed. That is what allows the lambda to hold a raw pointer.
    connect(m_mute, &QAbstractButton::clicked, notifier,
            [notifier](bool muted) { notifier->setMuted(muted); });
    notify->addWidget(m_muteRow);
    m_subsError = new NativeNotice(QString(), Tone::waiting, {}, notifyRow);
    notify->addWidget(m_subsError);
    section->addWidget(notifyRow);

    // Four sources lead to the same slot, the fourth only when there is a login entry. An object
    // that follow() starts to read must also be connected here, or its changes won't show until
    // another one signals.
    connect(&native, &VarnuNative::changed, this, &NativeSettingsSection::follow);
    connect(notifier, &NativeNotifier::changed, this, &NativeSettingsSection::follow);
    connect(&native.notifications(), &WorkspaceNotificationSubscriptions::changed, this,
            &NativeSettingsSection::follow);
    if (LaunchAtLogin* entry = native.launchAtLogin())
        connect(entry, &LaunchAtLogin::changed, this, &NativeSettingsSection::follow);
    // Has to come last: follow() uses every widget pointer member without a null check, and those
    // pointers have no value until the lines above have set them.
    follow();
}

// Sets no widget itself. It only asks the two objects to look again, and the rows are redrawn by
// follow() when they signal a change.
void NativeSettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_native)
        return;
    // What was changed elsewhere (the autostart folder, another window) shows on opening.
    if (LaunchAtLogin* entry = m_native->launchAtLogin())
        entry->refresh();
    m_native->notifier().refreshConsent();
}

void NativeSettingsSection::follow() {
    // The section can outlive the coordinator; the rows then keep what they last showed.
    if (!m_native)
        return;
    const LaunchAtLogin* entry = m_native->launchAtLogin();
    // With no login entry the state counts as unavailable, which leaves the switch off and
    // disabled and shows the fallback reason below. Any other state keeps the switch enabled.
    const LaunchAtLogin::State state = entry ? entry->state() : LaunchAtLogin::State::unavailable;
    m_login->setChecked(state == LaunchAtLogin::State::on);
    m_login->setEnabled(state != LaunchAtLogin::State::unavailable);
    const QString reason =
        entry ? entry->reason() : QStringLiteral("Opening at login needs a desktop session.");
    m_loginReason->setText(reason);
    m_loginReason->setVisible(state == LaunchAtLogin::State::unavailable);
    // An optional and not an empty string decides visibility here, so the notice shows whenever
    // the entry holds an error, whatever the switch state is.
    const std::optional<QString> loginError = entry ? entry->lastError() : std::nullopt;
    m_loginError->setText(loginError.value_or(QString()));
    m_loginError->setVisible(loginError.has_value());

    m_tray->setChecked(m_native->menuBarVisible());
    m_trayOnlyPlace->setVisible(!m_native->menuBarVisible());

    const WorkspaceNotificationSubscriptions& subs = m_native->notifications();
    m_summary->setText(subscriptionSummary(subs.hasLoaded(), subs.subscribedIDs().size()));
    const NativeNotifier& notifier = m_native->notifier();
    const bool available = notifier.isAvailable();
    using Consent = NativeNotifier::Consent;
    const Consent consent = notifier.consent();
    m_unavailable->setText(notifier.unavailableReason());
    m_unavailable->setVisible(!available);
    // The button is offered for each consent state listed here, and granted hides it. With consent
    // denied, the button and the explanation in m_denied show together; with granted, the "On"
    // line takes their place. When notifications are unavailable, all three are hidden and only
    // the reason remains.
    m_turnOn->setVisible(available && (consent == Consent::unknown ||
                                       consent == Consent::notAsked || consent == Consent::denied));
    m_granted->setVisible(available && consent == Consent::granted);
    m_denied->setVisible(available && consent == Consent::denied);
    m_muteRow->setVisible(available);
    m_mute->setChecked(notifier.muted());
    // Visibility follows availability but use follows consent: before consent is granted, the mute
    // row can be seen but not operated.
    m_mute->setEnabled(consent == Consent::granted);
    m_muteHelp->setText(notifier.muted() ? kMutedHelp : kUnmutedHelp);
    m_subsError->setText(subs.lastError().value_or(QString()));
    // Not tied to availability or consent, since the subscriptions are a separate object with
    // errors of their own.
    m_subsError->setVisible(subs.lastError().has_value());
}

}  // namespace varnu
