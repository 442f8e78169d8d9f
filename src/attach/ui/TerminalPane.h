#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "attach/ui/TerminalHost.h"

namespace varnu {

class AppVisibilityWatch;
class Clock;
class TerminalBootOverlay;
class TerminalErrorStrip;
class WorkspaceSession;

// The live terminal of a workspace: the host of the session's terminal, a connect overlay
// while nothing has been painted yet, and the agent's refusals along the top edge. The view
// lives and dies with the pane; the screen and scrollback stay with the session. The pane tells the
// session the terminal's size, when it comes on or goes off screen and when the app is hidden
// or shown.
class TerminalPane : public TerminalHost {
    Q_OBJECT
public:
    TerminalPane(WorkspaceSession* session, const Palette& palette, Clock& clock,
                 QWidget* parent = nullptr);
    ~TerminalPane() override;

    void setPinnedTheme(const std::optional<QString>& theme);
    void setPalette(const Palette& palette);
    // Reduce motion: the overlay's halo and bar stand still.
    void setReduceMotion(bool reduce);

    bool overlayPresent() const;
    bool overlayShown() const;  // faded in (after the delay)
    bool errorStripPresent() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void layoutLayers();

    QPointer<WorkspaceSession> m_session;
    Clock& m_clock;
    bool m_reduceMotion = false;
    TerminalBootOverlay* m_overlay = nullptr;
    TerminalErrorStrip* m_strip = nullptr;
    AppVisibilityWatch* m_visibility;
};

}  // namespace varnu
