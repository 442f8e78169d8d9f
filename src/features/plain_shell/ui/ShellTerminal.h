#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "attach/ui/TerminalSkin.h"

class QMenu;

namespace varnu {

class Clock;
class ShellSession;
class TerminalBuffer;
class TerminalView;

// The shell's terminal on screen: the app's one terminal view over the session's terminal,
// coloured from the pane's palette (or the person's pinned terminal theme), reporting its size
// to the session; copies go to the clipboard and links open in the browser. Output that came
// while no view showed it is in the terminal already, so it shows at once. A teardown gives
// the session a new terminal, and this view follows it.
class ShellTerminal final : public QWidget {
    Q_OBJECT
public:
    ShellTerminal(ShellSession* session, const Palette& palette, bool takesFocusWhenShown,
                  Clock& clock, QWidget* parent = nullptr);
    ~ShellTerminal() override;

    void setPagePalette(const Palette& palette);
    void setPinnedTheme(const std::optional<QString>& theme);
    TerminalSkin skin() const;
    TerminalView* terminalView() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void paint();

    QPointer<ShellSession> m_session;
    Palette m_palette;
    bool m_takesFocus;
    Clock& m_clock;
    std::optional<QString> m_pinnedTheme;
    std::shared_ptr<TerminalBuffer> m_buffer;  // shared with the session while drawn here
    TerminalView* m_view = nullptr;
    QPointer<QMenu> m_menu;
};

}  // namespace varnu
