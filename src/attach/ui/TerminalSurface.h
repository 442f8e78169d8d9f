#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

#include "attach/TerminalBridge.h"
#include "attach/ui/TerminalSkin.h"

namespace varnu {

class TerminalView;
class WorkspaceSession;

// Joins one WorkspaceSession to its terminal view. The session holds the surface, so the
// view (screen and scrollback) outlives any pane that shows it; output that arrives while no
// pane is shown is written into it all the same.
class TerminalSurface final : public QObject, public TerminalBridge {
    Q_OBJECT
public:
    explicit TerminalSurface(WorkspaceSession* session);
    ~TerminalSurface() override;

    void write(const QString& text) override;
    // Installs the skin's colours; the 16-colour table only when its darkness changed.
    void paint(const TerminalSkin& skin);
    // Defined out of line: QPointer needs the complete TerminalView to hand it out.
    TerminalView* view() const;
    std::optional<bool> installedIsDark() const { return m_installedIsDark; }
    int tableInstalls() const { return m_tableInstalls; }

private:
    void onTyped(const QByteArray& bytes);

    QPointer<WorkspaceSession> m_session;
    QPointer<TerminalView> m_view;
    std::optional<bool> m_installedIsDark;
    int m_tableInstalls = 0;
};

}  // namespace varnu
