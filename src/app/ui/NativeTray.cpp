/*
 * Keeps a system tray icon and its menu in step with the app's state. Signals from the
 * coordinator, its notifier, the app model and the theme all end in one method, which queues a
 * menu rebuild and creates, updates or deletes the icon. A rebuild takes a snapshot of plain
 * facts, has MenuBarPanel turn it into entries, and makes menu items whose clicks call back into
 * the coordinator. The menu lives as long as this object, while the icon comes and goes with the
 * tray switch; the app-wide quit-on-last-window flag is switched together with the icon, so the
 * two must change in the same places.
 */
#include "app/ui/NativeTray.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "features/native/ui/NativeWorkspaceRow.h"
#include "platform/Clock.h"
#include "platform/LauncherBadge.h"
#include "platform/ui/Symbols.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
// The icon is drawn on a 64 by 64 canvas, and the sizes below are measured against it. The badge's
// width is capped at this side, so a long label cannot make it wider than the icon.
constexpr int kIconSide = 64;
constexpr qreal kSymbolPoints = 34;
constexpr qreal kTileRadius = 14;
constexpr qreal kBadgePoints = 28;
constexpr int kBadgePad = 5;
constexpr qreal kMenuSymbolPoints = 12;

// Gives object names to the items made from command entries. Notices, messages and workspace rows
// pass their own names in rebuildMenu, so commands such as focusWorkspace have no case here and
// would get the general name at the end.
const char* commandName(MenuBarEntry::Command command) {
    using Command = MenuBarEntry::Command;
    switch (command) {
        case Command::openMainWindow:
            return "tray.open";
        case Command::findWorkspace:
            return "tray.find";
        case Command::newWorkspace:
            return "tray.new";
        case Command::refresh:
            return "tray.refresh";
        case Command::turnOnNotifications:
            return "tray.notifications";
        case Command::notificationSettings:
            return "tray.notificationsOff";
        case Command::settings:
            return "tray.settings";
        case Command::quit:
            return "tray.quit";
        default:
            break;
    }
    return "tray.command";
}

QAction* addItem(QMenu* menu, const QString& title, const char* name) {
    QAction* action = menu->addAction(title);
    action->setObjectName(QString::fromLatin1(name));
    // With the widget context a shortcut fires only while the item's own widget has the focus, so
    // a key shown in this menu does not compete with the same key on a window's action.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}
}  // namespace

QString NativeTray::accessibleText(int count) {
    // Zero and negative counts give the bare name, so the tooltip says nothing about waiting
    // workspaces when there are none.
    if (count < 1)
        return QStringLiteral("Varnu");
    return QStringLiteral("Varnu \u2014 %1 workspaces need you").arg(count);
}

QIcon NativeTray::icon(int count) {
    // A tray draws its icons on a panel of unknown colour and squeezes them square: the
    // symbol sits on a tile of its own, and the count is a filled badge over its corner.
    const Palette& pal = currentPalette();
    // The premultiplied format is the one QPainter blends fastest. A new QImage holds undefined
    // pixels, so the transparent fill has to come before any painting.
    QImage image(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accent);
    p.drawRoundedRect(QRectF(Spacing::xxs, Spacing::xxs, kIconSide - 2 * Spacing::xxs,
                             kIconSide - 2 * Spacing::xxs),
                      kTileRadius, kTileRadius);
    // The symbol's box follows from its point size, and half of the remaining space goes on each
    // side. A box of 40, for example, would start at (64 - 40) / 2 = 12.
    const qreal side = Symbols::boxSide(kSymbolPoints);
    Symbols::paint(p, QRectF((kIconSide - side) / 2, (kIconSide - side) / 2, side, side),
                   QStringLiteral("terminal"), pal.onAccent);
    const QString text = LauncherBadge::label(count);
    // The label decides whether there is a badge, not the count itself: an empty label leaves the
    // tile plain.
    if (!text.isEmpty()) {
        QFont font = VarnuFont::font(VarnuFont::Face::SemiBold, kBadgePoints);
        // A pixel size replaces the point size, so the badge keeps its proportion to the 64 pixel
        // canvas whatever the screen's DPI is.
        font.setPixelSize(int(kBadgePoints));
        const QFontMetrics fm(font);
        const int height = fm.height();
        // The badge is never narrower than it is high, which makes a short label a circle. With a
        // height of 34, text 16 wide needs 16 + 10 = 26 and gets 34; text 40 wide needs 50 and
        // gets a capsule. The result is pushed into the bottom right corner.
        const int width =
            std::min(kIconSide, std::max(height, fm.horizontalAdvance(text) + 2 * kBadgePad));
        const QRectF badge(kIconSide - width, kIconSide - height, width, height);
        p.setBrush(pal.warning);
        p.drawRoundedRect(badge, height / 2.0, height / 2.0);
        p.setFont(font);
        p.setPen(QColor(Qt::black));
        p.drawText(badge, Qt::AlignCenter, text);
    }
    // Painting must be finished before the image is read for the pixmap, as the painter is still
    // active on it until here.
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

NativeTray::NativeTray(VarnuNative& native, AppModel& app, std::function<void()> quit,
                       QObject* parent)
    : QObject(parent), m_native(native), m_app(app), m_quit(std::move(quit)) {
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    // The menu says how long ago things happened ("checked 2 min ago"): written afresh each
    // time it opens, not only when what it lists changes.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &NativeTray::rebuildMenu);
    connect(&native, &VarnuNative::changed, this, &NativeTray::follow);
    connect(&native.notifier(), &NativeNotifier::changed, this, &NativeTray::follow);
    connect(&app, &AppModel::phaseChanged, this, &NativeTray::follow);
    connect(&app, &AppModel::workspacesChanged, this, &NativeTray::follow);
    connect(&Theme::notifier(), &Theme::changed, this, &NativeTray::follow);
    // Filled once directly so the menu has its items as soon as the constructor returns; follow()
    // only queues its rebuild for the event loop.
    rebuildMenu();
    follow();
}

NativeTray::~NativeTray() {
    // Quitting with the last window again belongs to whoever set it before.
    if (m_icon)
        QApplication::setQuitOnLastWindowClosed(true);
}

bool NativeTray::isShown() const {
    return m_icon && m_icon->isVisible();
}

void NativeTray::follow() {
    // An item's own action can change what the menu shows; the menu is rebuilt after the
    // action has returned, never under it.
    if (!m_menuPending) {
        // Several signals in one pass of the event loop share one rebuild. The flag is cleared
        // before rebuildMenu runs, so a change that arrives during the rebuild queues another
        // instead of being lost. Because `this` is the context object, a call still queued when
        // the tray is destroyed is dropped.
        m_menuPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_menuPending = false;
                rebuildMenu();
            },
            Qt::QueuedConnection);
    }
    // Both conditions are asked again on each call, so a desktop tray that appears or goes away is
    // noticed at the next signal that leads here.
    const bool wanted = m_native.menuBarVisible() && QSystemTrayIcon::isSystemTrayAvailable();
    if (!wanted) {
        if (m_icon) {
            delete m_icon;
            // The null pointer is what isShown(), the destructor and the creation below test, so
            // it must be cleared together with the delete.
            m_icon = nullptr;
            QApplication::setQuitOnLastWindowClosed(true);
        }
        return;
    }
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(this);
        // The icon only borrows the menu. It stays owned by m_menu, which is why the same menu
        // serves an icon that is deleted and created again.
        m_icon->setContextMenu(m_menu.get());
        VarnuNative* native = &m_native;
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [native](QSystemTrayIcon::ActivationReason reason) {
                    // Trigger is the plain click. The other reasons, such as the one for the
                    // context menu, are passed over here, since the icon opens its context menu by
                    // itself.
                    if (reason == QSystemTrayIcon::Trigger)
                        native->openMainWindow();
                });
        // The tray keeps the app reachable with every window closed.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // The image, the tooltip and the menu all start from the same attention list, so the badge
    // agrees with the workspaces listed once the queued rebuild has run.
    const int count = int(m_native.attention().size());
    m_icon->setIcon(icon(count));
    m_icon->setToolTip(accessibleText(count));
    m_icon->show();
}

MenuBarFacts NativeTray::facts() const {
    MenuBarFacts facts;
    facts.phase = m_app.phase();
    // Before the profile is loaded there is no value, and the three fields keep the defaults of
    // MenuBarFacts.
    if (const std::optional<MeResponse>& me = m_app.me()) {
        facts.hasMe = true;
        facts.profileComplete = me->user.isProfileComplete();
        facts.hasCurrentAccount = me->currentAccount.has_value();
    }
    facts.workspaceCount = int(m_app.workspaces().size());
    facts.attention = m_native.attention();
    facts.lastRefreshedAt = m_native.lastRefreshedAt();
    facts.lastRefreshFailure = m_native.lastRefreshFailure();
    facts.isRefreshing = m_native.isRefreshing();
    facts.notice = m_native.notice();
    const NativeNotifier& notifier = m_native.notifier();
    facts.notificationsAvailable = notifier.isAvailable();
    facts.notificationsUnavailableReason = notifier.unavailableReason();
    facts.consent = notifier.consent();
    // The time comes from the coordinator's clock and travels with the facts, so the entries' ages
    // are worked out against one instant.
    facts.now = m_native.clock().now();
    return facts;
}

QString NativeTray::menuText(const QString& text) {
    constexpr qsizetype kLine = 60;
    QString escaped = text;
    // Qt shows a doubled ampersand as a single one. Doubling comes before the wrapping, so each
    // ampersand counts as two characters towards the line length.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QString out;
    qsizetype lineStart = 0;
    const QStringList words = escaped.split(QLatin1Char(' '));
    for (const QString& word : words) {
        if (!out.isEmpty()) {
            // The 1 is the space that would join the word. After 55 characters a word of 4 gives
            // 60 and stays on the line, while a word of 5 gives 61 and starts a new one. A single
            // word longer than 60 is kept whole on its own line.
            if (out.size() - lineStart + 1 + word.size() > kLine) {
                out += QLatin1Char('\n');
                lineStart = out.size();
            } else {
                out += QLatin1Char(' ');
            }
        }
        out += word;
    }
    return out;
}

void NativeTray::rebuildMenu() {
    using Kind = MenuBarEntry::Kind;
    using Command = MenuBarEntry::Command;
    QMenu* menu = m_menu.get();
    // Clearing deletes the actions the menu owns, so no pointer to an item may be kept from one
    // rebuild to the next.
    menu->clear();
    VarnuNative* native = &m_native;
    const Palette& pal = currentPalette();
    auto symbolIcon = [](const QString& name, const QColor& tint) {
        return QIcon(Symbols::pixmap(name, tint, kMenuSymbolPoints));
    };
    // Turns an entry's command into the call its click makes. An entry without a command gives an
    // empty function, which `add` takes as a sign to connect nothing.
    auto run = [this, native](const MenuBarEntry& entry) -> std::function<void()> {
        NativeNotifier* notifier = &native->notifier();
        switch (entry.command) {
            case Command::openMainWindow:
                return [native] { native->openMainWindow(); };
            case Command::dismissNotice:
                return [native] { native->setNotice(std::nullopt); };
            case Command::focusWorkspace:
                // The id is copied into the handler because the entry exists only while the menu
                // is being built, and the click comes later.
                return [native, id = entry.workspaceId] { native->focus(id); };
            case Command::findWorkspace:
                return [native] { native->openQuickOpen(); };
            case Command::newWorkspace:
                return [native] { native->openNewWorkspace(); };
            case Command::refresh:
                return [native] { native->refreshNow(); };
            case Command::turnOnNotifications:
                return [notifier] { notifier->setAllowed(true); };
            case Command::notificationSettings:
                return
                    [native] { native->openSettings(VarnuNative::SettingsPlace::notifications); };
            case Command::settings:
                return [native] { native->openSettings(); };
            case Command::quit:
                return [this] {
                    if (m_quit)
                        m_quit();
                };
            case Command::none:
                break;
        }
        return {};
    };
    auto add = [&](const QString& text, const MenuBarEntry& entry, const char* name) {
        QAction* action = addItem(menu, menuText(text), name);
        // An item with no command is disabled even if its entry says enabled, so nothing clickable
        // is left without an effect.
        action->setEnabled(entry.enabled && entry.command != Command::none);
        if (std::function<void()> act = run(entry))
            connect(action, &QAction::triggered, this, std::move(act));
        return action;
    };
    // Makes a line that only informs. It goes through `add`, so its text is wrapped and escaped
    // like that of the other items.
    auto note = [&](const QString& text, const char* name) {
        MenuBarEntry plain;
        plain.enabled = false;
        return add(text, plain, name);
    };

    // Items appear in the order MenuBarPanel returns them. Which entries exist and what they say
    // is settled there; this loop only chooses how each kind looks.
    for (const MenuBarEntry& entry : MenuBarPanel::entries(facts())) {
        switch (entry.kind) {
            case Kind::header:
                note(entry.text + QStringLiteral(" \u2014 ") + entry.detail, "tray.header");
                break;
            case Kind::notice: {
                note(entry.text, "tray.notice")
                    ->setIcon(symbolIcon(QStringLiteral("exclamationmark.triangle"), pal.warning));
                // The same entry makes two items: the text above, which cannot be clicked, and
                // this one, which carries the entry's command.
                add(QStringLiteral("Dismiss"), entry, "tray.noticeDismiss");
                break;
            }
            case Kind::message:
                note(entry.text, "tray.message");
                // For a message the detail is the title of its action, so it appears only when
                // there is a command to run.
                if (entry.command != Command::none)
                    add(entry.detail, entry, "tray.messageAction");
                break;
            case Kind::section:
                menu->addSection(menuText(entry.text))
                    ->setObjectName(QStringLiteral("tray.section"));
                break;
            case Kind::workspace: {
                QAction* row = add(entry.text + QStringLiteral(" \u2014 ") + entry.detail, entry,
                                   "tray.workspace");
                // The id is stored on the item, so a row can be matched to its workspace without
                // reading the title.
                row->setData(entry.workspaceId);
                if (entry.locked) {
                    row->setIcon(symbolIcon(QStringLiteral("lock.fill"), pal.textFaint));
                    row->setToolTip(NativeWorkspaceRow::lockTip());
                }
                break;
            }
            case Kind::empty:
                note(entry.text, "tray.empty");
                note(entry.detail, "tray.emptyDetail");
                break;
            case Kind::stale:
                note(entry.text, "tray.stale");
                break;
            case Kind::note:
                note(entry.text, "tray.notificationsUnavailable");
                break;
            case Kind::command: {
                QAction* action = add(entry.text, entry, commandName(entry.command));
                if (entry.symbol)
                    action->setIcon(symbolIcon(*entry.symbol, pal.textMid));
                if (entry.shortcut)
                    // Shown as a hint only: the window's own actions own the shortcuts.
                    action->setShortcut(QKeySequence(*entry.shortcut));
                break;
            }
            case Kind::divider:
                menu->addSeparator();
                break;
        }
    }
}

}  // namespace varnu
