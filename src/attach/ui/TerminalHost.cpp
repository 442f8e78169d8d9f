/*
 * Keeps one TerminalView drawing a shared TerminalBuffer and recolours both when the palette, the
 * pinned theme or the app's theme changes. follow() replaces the view when it is handed another
 * buffer, wires the new view's signals and ends its setup in paintTerminal(), which takes its
 * colours from skin(). The view draws the buffer's emulator, so it is deleted before this host
 * lets go of its share of the buffer.
 */
#include "attach/ui/TerminalHost.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "attach/TerminalBuffer.h"
#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "platform/ui/ExternalLinks.h"
#include "platform/ui/TerminalView.h"

namespace varnu {

namespace {}

TerminalHost::TerminalHost(const Palette& palette, Clock& clock, QWidget* parent)
    : QWidget(parent), m_palette(palette), m_clock(clock) {
    connect(&Theme::notifier(), &Theme::changed, this, &TerminalHost::paintTerminal);
}

// Left to ~QWidget, the view would go only after the members, m_buffer among them, were already
// destroyed.
TerminalHost::~TerminalHost() {
    // The view goes first: it draws the terminal this host shares.
    delete std::exchange(m_view, nullptr);
}

void TerminalHost::setHostPalette(const Palette& palette) {
    m_palette = palette;
    paintTerminal();
}

void TerminalHost::setPinnedTheme(const std::optional<QString>& theme) {
    m_pinnedTheme = theme;
    paintTerminal();
}

TerminalSkin TerminalHost::skin() const {
    return TerminalSkin::choose(m_pinnedTheme, Theme::current().mode(), m_palette);
}

void TerminalHost::follow(const std::shared_ptr<TerminalBuffer>& terminal, Resized resized,
                          bool takesFocus, const QString& viewName) {
    // Callers may pass the same terminal again and again; the view stays, and the other arguments
    // of such a call are ignored.
    if (terminal == m_buffer)
        return;
    // A new terminal (the first, or one after a teardown): a new view of it.
    delete std::exchange(m_view, nullptr);
    m_buffer = terminal;
    if (!m_buffer)
        return;
    m_view = new TerminalView(m_buffer->emulator(), m_clock, this);
    if (!viewName.isEmpty())
        m_view->setObjectName(viewName);
    m_view->setTerminalFont(VarnuFont::monospace(TypeScale::body));
    // The cursor shows where typing goes; a ring around the whole terminal would only frame it.
    m_view->setProperty("varnuNoFocusRing", true);
    m_view->setGeometry(rect());
    // A hidden widget gets its resize event when it is shown, so connecting ahead of show() lets a
    // size reported then reach the callback.
    connect(m_view, &TerminalView::sizeChanged, this, std::move(resized));
    connect(m_view, &TerminalView::copyRequested, this, [](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });
    connect(m_view, &TerminalView::linkActivated, this,
            [](const QUrl& url) { ExternalLinks::open(url); });
    connect(m_view, &TerminalView::contextMenuRequested, this,
            [this](const QPoint& global) { makeContextMenu()->popup(global); });
    // A new child is stacked above its siblings; without this, a view made later would cover
    // layers the host already has.
    m_view->lower();
    m_view->show();
    paintTerminal();
    if (!takesFocus)
        return;
    // Let the person type at once.
    QPointer<TerminalView> focusLater(m_view);
    // The queued call runs from the event loop, by when another follow() may have deleted this
    // view; the QPointer is then null and nothing happens.
    QMetaObject::invokeMethod(
        this,
        [focusLater] {
            if (focusLater && focusLater->window())
                focusLater->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

QMenu* TerminalHost::makeContextMenu() {
    // A closed menu has deleted itself and nulled m_menu; one still open is replaced.
    delete m_menu;
    m_menu = contextMenuFor(m_view, this);
    return m_menu;
}

QMenu* TerminalHost::contextMenuFor(TerminalView* view, QWidget* parent) {
    auto* menu = new QMenu(parent);  // drawn by the application's style, as every menu
    menu->setObjectName(QStringLiteral("terminalContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Without a view the menu is empty rather than null, so callers can still pop it up.
    if (!view)
        return menu;
    QAction* copy = menu->addAction(QStringLiteral("Copy"), view, &TerminalView::copySelection);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    // The enabled states are read once, here, which is why a menu is made anew for each request.
    copy->setEnabled(view->hasSelection());
    QAction* paste =
        menu->addAction(QStringLiteral("Paste"), view, &TerminalView::pasteFromClipboard);
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    const QClipboard* clipboard = QGuiApplication::clipboard();
    paste->setEnabled(clipboard && !clipboard->text().isEmpty());
    menu->addAction(QStringLiteral("Select all"), view, &TerminalView::selectAll);
    menu->addSeparator();
    QAction* clear =
        menu->addAction(QStringLiteral("Clear scrollback"), view, &TerminalView::clearScrollback);
    clear->setEnabled(view->emulator().historySize() > 0);
    for (QAction* action : menu->actions())
        action->setShortcutVisibleInContextMenu(true);
    return menu;
}

void TerminalHost::paintTerminal() {
    const TerminalSkin s = skin();
    setAutoFillBackground(true);
    QPalette own = QWidget::palette();
    own.setColor(QPalette::Window, s.colors.bgSoft);
    QWidget::setPalette(own);
    if (!m_view)
        return;
    // The buffer takes the colours first; the view is then given what the emulator holds.
    m_buffer->installColors(s.terminalColors(), s.isDark);
    m_view->setColors(m_buffer->emulator().colors());
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, s.colors.bgSoft);
    m_view->setPalette(palette);
}

void TerminalHost::resizeEvent(QResizeEvent*) {
    if (m_view)
        m_view->setGeometry(rect());
}

}  // namespace varnu
