#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "attach/ui/TerminalSkin.h"

class QMenu;

namespace varnu {

class Clock;
class TerminalBootOverlay;
class TerminalBuffer;
class TerminalErrorStrip;
class TerminalView;
class WorkspaceSession;

// The live terminal of a workspace: a view of the session's terminal, a connect overlay while
// nothing has been painted yet, and the agent's refusals along the top edge. The view lives
// and dies with the pane; the screen and scrollback stay with the session. The pane tells the
// session the terminal's size, when it comes on or goes off screen and when the app is hidden
// or shown.
class TerminalPane : public QWidget {
    Q_OBJECT
public:
    TerminalPane(WorkspaceSession* session, const Palette& palette, Clock& clock,
                 QWidget* parent = nullptr);
    ~TerminalPane() override;

    // The signed-in user's pinned terminal theme ("dark", "light", or anything else).
    void setPinnedTheme(const std::optional<QString>& theme);
    void setPalette(const Palette& palette);
    // Reduce motion: the overlay's halo and bar stand still.
    void setReduceMotion(bool reduce);

    TerminalSkin skin() const;
    TerminalView* terminalView() const;
    bool overlayPresent() const;
    bool overlayShown() const;  // faded in (after the delay)
    bool errorStripPresent() const;
    // The terminal's right-click menu (Copy, Paste, Select all, Clear scrollback), made
    // afresh each time it is asked for; it goes when it closes.
    QMenu* makeContextMenu();
    // The same menu for any terminal view, parented to `parent`.
    static QMenu* contextMenuFor(TerminalView* view, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void ensureView();
    void paintTerminal();
    void layoutLayers();
    bool appVisible() const;
    void reportVisibility();

    QPointer<WorkspaceSession> m_session;
    Palette m_palette;
    Clock& m_clock;
    std::optional<QString> m_pinnedTheme;
    bool m_reduceMotion = false;
    std::shared_ptr<TerminalBuffer> m_buffer;  // shared with the session while drawn here
    TerminalView* m_view = nullptr;
    TerminalBootOverlay* m_overlay = nullptr;
    TerminalErrorStrip* m_strip = nullptr;
    QPointer<QWidget> m_watchedWindow;
    QPointer<QMenu> m_menu;
};

}  // namespace varnu
