#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "attach/ui/TerminalSkin.h"

class QMenu;

namespace varnu {

class Clock;
class TerminalBuffer;
class TerminalView;

// The host of the app's one terminal view over a session's terminal: the view fills it and
// lies under anything else the host shows; it is coloured from the host's palette (or the
// person's pinned terminal theme) and the app's theme, reports its size, copies to the
// clipboard, opens links in the browser, offers the terminal's menu and takes the focus when
// it appears. The terminal (screen and scrollback) stays with its session; the view lives and
// dies with the host and is made again when the session starts a new terminal.
class TerminalHost : public QWidget {
    Q_OBJECT
public:
    using Resized = std::function<void(int cols, int rows)>;

    TerminalHost(const Palette& palette, Clock& clock, QWidget* parent = nullptr);
    ~TerminalHost() override;

    void setHostPalette(const Palette& palette);
    // The signed-in user's pinned terminal theme ("dark", "light", or anything else).
    void setPinnedTheme(const std::optional<QString>& theme);
    TerminalSkin skin() const;
    TerminalView* terminalView() const { return m_view; }
    // The terminal's right-click menu (Copy, Paste, Select all, Clear scrollback), made
    // afresh each time it is asked for; it goes when it closes.
    QMenu* makeContextMenu();
    // The same menu for any terminal view, parented to `parent`.
    static QMenu* contextMenuFor(TerminalView* view, QWidget* parent);

protected:
    // Shows `terminal`, a new view when it is another one than shown; the view's sizes go to
    // `resized`. `takesFocus`: the new view gets the keyboard on the next turn.
    void follow(const std::shared_ptr<TerminalBuffer>& terminal, Resized resized, bool takesFocus,
                const QString& viewName = {});
    // Colours the view and the host from the skin of the moment.
    void paintTerminal();
    void resizeEvent(QResizeEvent* event) override;

private:
    Palette m_palette;
    Clock& m_clock;
    std::optional<QString> m_pinnedTheme;
    std::shared_ptr<TerminalBuffer> m_buffer;  // shared with the session while drawn here
    TerminalView* m_view = nullptr;
    QPointer<QMenu> m_menu;
};

}  // namespace varnu
