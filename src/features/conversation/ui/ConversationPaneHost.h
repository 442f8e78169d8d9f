#pragma once

#include <QWidget>
#include <functional>

namespace varnu {

struct AppContext;
struct Workspace;
class WorkspaceLive;

// The conversation of a workspace page: the transcript model on the workspace's live entry
// (made on first use and kept by the entry, so switching back to the terminal keeps the
// events), shown for as long as the returned pane lives, with the attention banner while the
// agent waits.
QWidget* makeConversationPane(AppContext& app, const Workspace& workspace, WorkspaceLive& live,
                              std::function<void()> showTerminal);

}  // namespace varnu
