#include "app/ui/NativeTray.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "features/native/NativeNotifier.h"
#include "features/native/VarnuNative.h"
#include "platform/LauncherBadge.h"
#include "platform/ui/Symbols.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
constexpr int kIconSide = 64;
constexpr qreal kSymbolPoints = 34;
constexpr int kTileInset = 2;
constexpr qreal kTileRadius = 14;
constexpr qreal kBadgePoints = 28;
constexpr int kBadgePad = 5;

bool isReady(const AppModel& app) {
    return app.phase().is(AppPhase::Kind::Ready) || app.phase().is(AppPhase::Kind::Reconnecting);
}

QString summary(const AppModel& app, qsizetype waiting) {
    if (app.phase().is(AppPhase::Kind::SignedOut))
        return QStringLiteral("not signed in");
    if (app.phase().is(AppPhase::Kind::Launching))
        return QStringLiteral("starting\u2026");
    if (waiting == 0)
        return QStringLiteral("nothing needs you");
    return QStringLiteral("%1 waiting").arg(waiting);
}

QAction* addItem(QMenu* menu, const QString& title, const char* name, QKeySequence keys = {}) {
    QAction* action = menu->addAction(title);
    action->setObjectName(QString::fromLatin1(name));
    // Shown as a hint only: the window's own actions own the shortcuts.
    if (!keys.isEmpty())
        action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}
}  // namespace

QString NativeTray::accessibleText(int count) {
    if (count < 1)
        return QStringLiteral("Varnu");
    return QStringLiteral("Varnu \u2014 %1 workspaces need you").arg(count);
}

QIcon NativeTray::icon(int count) {
    // A tray draws its icons on a panel of unknown colour and squeezes them square: the
    // symbol sits on a tile of its own, and the count is a filled badge over its corner.
    const Palette& pal = currentPalette();
    QImage image(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.accent);
    p.drawRoundedRect(
        QRectF(kTileInset, kTileInset, kIconSide - 2 * kTileInset, kIconSide - 2 * kTileInset),
        kTileRadius, kTileRadius);
    const qreal side = Symbols::boxSide(kSymbolPoints);
    Symbols::paint(p, QRectF((kIconSide - side) / 2, (kIconSide - side) / 2, side, side),
                   QStringLiteral("terminal"), pal.onAccent);
    const QString text = LauncherBadge::label(count);
    if (!text.isEmpty()) {
        QFont font = VarnuFont::font(VarnuFont::Face::SemiBold, kBadgePoints);
        font.setPixelSize(int(kBadgePoints));
        const QFontMetrics fm(font);
        const int height = fm.height();
        const int width =
            std::min(kIconSide, std::max(height, fm.horizontalAdvance(text) + 2 * kBadgePad));
        const QRectF badge(kIconSide - width, kIconSide - height, width, height);
        p.setBrush(pal.warning);
        p.drawRoundedRect(badge, height / 2.0, height / 2.0);
        p.setFont(font);
        p.setPen(QColor(Qt::black));
        p.drawText(badge, Qt::AlignCenter, text);
    }
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

NativeTray::NativeTray(VarnuNative& native, AppModel& app, std::function<void()> quit,
                       QObject* parent)
    : QObject(parent), m_native(native), m_app(app), m_quit(std::move(quit)) {
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    connect(&native, &VarnuNative::changed, this, &NativeTray::follow);
    connect(&native.notifier(), &NativeNotifier::changed, this, &NativeTray::follow);
    connect(&app, &AppModel::phaseChanged, this, &NativeTray::follow);
    connect(&app, &AppModel::workspacesChanged, this, &NativeTray::follow);
    connect(&Theme::notifier(), &Theme::changed, this, &NativeTray::follow);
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
        m_menuPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_menuPending = false;
                rebuildMenu();
            },
            Qt::QueuedConnection);
    }
    const bool wanted = m_native.menuBarVisible() && QSystemTrayIcon::isSystemTrayAvailable();
    if (!wanted) {
        if (m_icon) {
            delete m_icon;
            m_icon = nullptr;
            QApplication::setQuitOnLastWindowClosed(true);
        }
        return;
    }
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(this);
        m_icon->setContextMenu(m_menu.get());
        VarnuNative* native = &m_native;
        connect(m_icon, &QSystemTrayIcon::activated, this,
                [native](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger)
                        native->openMainWindow();
                });
        // The tray keeps the app reachable with every window closed.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    const int count = int(m_native.attention().size());
    m_icon->setIcon(icon(count));
    m_icon->setToolTip(accessibleText(count));
    m_icon->show();
}

void NativeTray::rebuildMenu() {
    QMenu* menu = m_menu.get();
    menu->clear();
    VarnuNative* native = &m_native;
    const QList<AttentionItem>& attention = m_native.attention();
    const bool ready = isReady(m_app);

    QAction* header =
        addItem(menu, QStringLiteral("Varnu \u2014 %1").arg(summary(m_app, attention.size())),
                "tray.header");
    header->setEnabled(false);
    if (ready) {
        if (!attention.isEmpty()) {
            menu->addSection(QStringLiteral("Waiting for you"));
            for (const AttentionItem& item : attention) {
                const QString why = item.status == WorkspaceStatus::awaitingInput
                                        ? QStringLiteral("asking permission")
                                        : QStringLiteral("finished its turn");
                QAction* row = addItem(
                    menu,
                    QStringLiteral("%1 \u2014 %2 \u00b7 %3").arg(item.name, item.hostName, why),
                    "tray.workspace");
                row->setData(item.id);
                const QString id = item.id;
                connect(row, &QAction::triggered, native, [native, id] { native->focus(id); });
            }
        }
        if (const std::optional<QString>& failure = m_native.lastRefreshFailure()) {
            QAction* stale = addItem(menu,
                                     QStringLiteral("Can't reach Varnu \u2014 showing what we knew "
                                                    "(%1)")
                                         .arg(*failure),
                                     "tray.stale");
            stale->setEnabled(false);
        }
    }
    menu->addSeparator();
    connect(addItem(menu, QStringLiteral("Open Varnu"), "tray.open"), &QAction::triggered, native,
            [native] { native->openMainWindow(); });
    QAction* find = addItem(menu, QStringLiteral("Find workspace\u2026"), "tray.find",
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    find->setEnabled(ready);
    connect(find, &QAction::triggered, native, [native] { native->openQuickOpen(); });
    QAction* create = addItem(menu, QStringLiteral("New workspace\u2026"), "tray.new",
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    create->setEnabled(ready);
    connect(create, &QAction::triggered, native, [native] { native->openNewWorkspace(); });
    QAction* refresh = addItem(
        menu,
        m_native.isRefreshing() ? QStringLiteral("Refreshing\u2026") : QStringLiteral("Refresh"),
        "tray.refresh", QKeySequence(Qt::Key_F5));
    refresh->setEnabled(ready && !m_native.isRefreshing());
    connect(refresh, &QAction::triggered, native, [native] { native->refreshNow(); });

    NativeNotifier* notifier = &m_native.notifier();
    using Consent = NativeNotifier::Consent;
    if (!notifier->isAvailable()) {
        addItem(menu, notifier->unavailableReason(), "tray.notificationsUnavailable")
            ->setEnabled(false);
    } else if (notifier->consent() != Consent::granted) {
        connect(addItem(menu, QStringLiteral("Turn on notifications\u2026"), "tray.notifications"),
                &QAction::triggered, notifier, [notifier] { notifier->setAllowed(true); });
    }
    menu->addSeparator();
    connect(addItem(menu, QStringLiteral("Settings\u2026"), "tray.settings",
                    QKeySequence(Qt::CTRL | Qt::Key_Comma)),
            &QAction::triggered, native, [native] { native->openSettings(); });
    connect(addItem(menu, QStringLiteral("Quit Varnu"), "tray.quit",
                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q)),
            &QAction::triggered, this, [this] {
                if (m_quit)
                    m_quit();
            });
}

}  // namespace varnu
