#include "features/plain_shell/ui/ShellTerminal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "attach/ShellSession.h"
#include "attach/TerminalBuffer.h"
#include "attach/ui/TerminalPane.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "platform/ui/ExternalLinks.h"
#include "platform/ui/TerminalView.h"

namespace varnu {

namespace {
constexpr qreal kTerminalFontPoints = 13;
}

ShellTerminal::ShellTerminal(ShellSession* session, const Palette& palette,
                             bool takesFocusWhenShown, Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_palette(palette),
      m_takesFocus(takesFocusWhenShown),
      m_clock(clock) {
    setObjectName(QStringLiteral("shellTerminal"));
    setAccessibleName(QStringLiteral("Shell"));
    if (m_session)
        connect(m_session, &ShellSession::changed, this, &ShellTerminal::follow);
    connect(&Theme::notifier(), &Theme::changed, this, &ShellTerminal::paint);
    follow();
}

ShellTerminal::~ShellTerminal() {
    // The view goes first: it draws the terminal this widget shares.
    delete std::exchange(m_view, nullptr);
}

void ShellTerminal::setPagePalette(const Palette& palette) {
    m_palette = palette;
    paint();
}

void ShellTerminal::setPinnedTheme(const std::optional<QString>& theme) {
    m_pinnedTheme = theme;
    paint();
}

TerminalSkin ShellTerminal::skin() const {
    return TerminalSkin::choose(m_pinnedTheme, Theme::current().mode(), m_palette);
}

void ShellTerminal::follow() {
    if (!m_session || m_session->terminal() == m_buffer)
        return;
    delete std::exchange(m_view, nullptr);
    m_buffer = m_session->terminal();
    m_view = new TerminalView(m_buffer->emulator(), m_clock, this);
    m_view->setObjectName(QStringLiteral("shellTerminalView"));
    m_view->setTerminalFont(VarnuFont::monospace(kTerminalFontPoints));
    m_view->setProperty("varnuNoFocusRing", true);
    m_view->setGeometry(rect());
    QPointer<ShellSession> session = m_session;
    connect(m_view, &TerminalView::sizeChanged, this, [session](int cols, int rows) {
        if (session)
            session->viewportChanged(cols, rows);
    });
    connect(m_view, &TerminalView::copyRequested, this, [](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });
    connect(m_view, &TerminalView::linkActivated, this,
            [](const QUrl& url) { ExternalLinks::open(url); });
    connect(m_view, &TerminalView::contextMenuRequested, this, [this](const QPoint& global) {
        delete m_menu;
        m_menu = TerminalPane::contextMenuFor(m_view, this);
        m_menu->popup(global);
    });
    m_view->show();
    paint();
    if (m_takesFocus) {
        QPointer<TerminalView> focusLater(m_view);
        QMetaObject::invokeMethod(
            this,
            [focusLater] {
                if (focusLater && focusLater->window())
                    focusLater->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
}

void ShellTerminal::paint() {
    if (!m_view)
        return;
    const TerminalSkin s = skin();
    m_buffer->installColors(s.terminalColors(), s.isDark);
    m_view->setColors(m_buffer->emulator().colors());
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, s.colors.bgSoft);
    m_view->setPalette(palette);
    setAutoFillBackground(true);
    QPalette own = this->palette();
    own.setColor(QPalette::Window, s.colors.bgSoft);
    QWidget::setPalette(own);
}

void ShellTerminal::resizeEvent(QResizeEvent*) {
    if (m_view)
        m_view->setGeometry(rect());
}

}  // namespace varnu
