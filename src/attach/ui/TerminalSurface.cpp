/*
 * Carries text both ways between a session and a view: write() feeds output to the view as UTF-8,
 * and typed bytes go through onTyped() to the session's sendInput(). The view is made without a
 * parent, so the surface deletes it. Both ends are held by QPointer, and traffic to one that has
 * gone is dropped.
 */
#include "attach/ui/TerminalSurface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>

#include "attach/WorkspaceSession.h"
#include "design/VarnuFont.h"
#include "platform/ui/ExternalLinks.h"
#include "platform/ui/TerminalView.h"

namespace varnu {

namespace {
constexpr qreal kTerminalFontPoints = 13;

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call: the bytes E2 82 alone give nullopt.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is stored in a QString, so hasError() is asked only
    // afterwards.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
}  // namespace

TerminalSurface::TerminalSurface(WorkspaceSession* session)
    : m_session(session), m_view(new TerminalView) {
    m_view->setTerminalFont(VarnuFont::monospace(kTerminalFontPoints));
    // The cursor shows where typing goes; a ring around the whole terminal would only frame it.
    m_view->setProperty("varnuNoFocusRing", true);
    connect(m_view, &TerminalView::bytesTyped, this, &TerminalSurface::onTyped);
    connect(m_view, &TerminalView::sizeChanged, this, [this](int cols, int rows) {
        if (m_session)
            m_session->viewportChanged(cols, rows);
    });
    connect(m_view, &TerminalView::copyRequested, this, [](const QString& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    });
    connect(m_view, &TerminalView::linkActivated, this,
            [](const QUrl& url) { ExternalLinks::open(url); });
}

TerminalView* TerminalSurface::view() const {
    return m_view;
}

TerminalSurface::~TerminalSurface() {
    // Null, and so harmless to delete, if a parent widget has already destroyed the view.
    delete m_view.data();
}

void TerminalSurface::write(const QString& text) {
    if (m_view)
        m_view->write(text.toUtf8());
}

void TerminalSurface::paint(const TerminalSkin& skin) {
    if (!m_view)
        return;
    TerminalColors colors = skin.terminalColors();
    // Empty before the first paint, which therefore installs the table whatever the skin.
    if (m_installedIsDark != skin.isDark) {
        m_installedIsDark = skin.isDark;
        ++m_tableInstalls;
    } else {
        // Same darkness: keep the table already installed, refresh the other colours.
        colors.ansi = m_view->emulator().colors().ansi;
    }
    m_view->setColors(colors);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Window, skin.colors.bgSoft);
    m_view->setPalette(palette);
}

void TerminalSurface::onTyped(const QByteArray& bytes) {
    const std::optional<QString> text = strictUtf8(bytes);
    if (!text || !m_session)
        return;
    m_session->sendInput(*text);
}

}  // namespace varnu
