#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "state/AppContext.h"

namespace varnu {

class FeedbackModel;
class NewsModel;
class Sidebar;
struct Workspace;

// Where news, broadcasts and feedback mount in the shell, the settings and the workspace
// page. The news model is the app's one; every feedback page gets a model of its own.
namespace SupportParts {
QWidget* newsPage(NewsModel& news);
QWidget* broadcastBar(NewsModel& news);
QWidget* accountCentre(AppContext& app, NewsModel& news, std::function<void()> close);
std::unique_ptr<FeedbackModel> feedbackModel(AppContext& app);
QWidget* feedbackPane(FeedbackModel& model);
// "Report a problem" on a workspace page: the feedback page about that workspace, with a
// title and "Done".
QWidget* reportProblemSheet(AppContext& app, const Workspace& workspace,
                            std::function<void()> close);
// The sidebar's news row shows the unread posts and pending broadcasts; the posts are
// fetched once when it comes up.
void followNews(Sidebar& sidebar, NewsModel& news);
}  // namespace SupportParts

}  // namespace varnu
