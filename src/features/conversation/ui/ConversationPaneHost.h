#pragma once

#include <QWidget>
#include <functional>

namespace varnu {

struct AppContext;
struct Workspace;
class WorkspaceSession;

// The conversation of a workspace page: the session's transcript model (made on first use
// and kept by the session, so switching back to the terminal keeps the events), shown for
// as long as the returned pane lives, with the attention banner while the agent waits.
QWidget* makeConversationPane(AppContext& app, const Workspace& workspace,
                              WorkspaceSession& session, std::function<void()> showTerminal);

}  // namespace varnu
