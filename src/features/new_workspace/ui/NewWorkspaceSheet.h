#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/new_workspace/NewWorkspaceModel.h"

class QLabel;

namespace varnu {

class AppModel;
class NewWorkspaceCalls;
class NewWorkspaceHowSection;
class NewWorkspaceWhereSection;
class NWButton;
class NWRule;
class NewWorkspaceFolderPicker;

// The new-workspace sheet: a header, the scrolling form (where, then how) and a footer with
// the status, the failure and the buttons. It keeps its model in step with the app's hosts,
// workspaces and organisation, starts the loads, shows the folder picker over itself,
// submits, and once the workspace exists reloads the app's lists, hands the workspace on and
// asks to be closed. It never closes itself.
class NewWorkspaceSheet final : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const Workspace&)> onCreated;  // opens the workspace's tab
        std::function<void()> onDismiss;                  // takes the sheet down
        std::function<void()> openAgentSettings;          // optional
    };

    NewWorkspaceSheet(AppModel& app, std::shared_ptr<NewWorkspaceCalls> calls, Hooks hooks,
                      std::optional<QString> initialHostId = std::nullopt,
                      QWidget* parent = nullptr);
    ~NewWorkspaceSheet() override;

    NewWorkspaceModel& model() { return *m_model; }
    bool finishing() const { return m_finishing; }
    // Escape and Cancel: closes unless the new workspace is being handed over.
    void cancel();
    // The primary button and "Try again".
    void submit();
    // Shows the folder picker over the sheet; the form beneath is out of reach meanwhile.
    void browse();
    NewWorkspaceFolderPicker* picker() const;

    // What the model copies from the app: hosts with their statuses, the number of
    // workspaces, the current organisation. A change of it syncs the model again.
    static QString syncToken(const AppModel& app);
    QString primaryTitle() const;

    // The sheet's size at the default window size; it grows with a larger window up to
    // kLargest and shrinks with a smaller one down to kSmallest (the form scrolls), so it
    // stays inside the window at every size.
    static constexpr QSize kSize{640, 560};
    static constexpr QSize kLargest{900, 800};
    static constexpr QSize kSmallest{480, 380};
    // The size the sheet asks for over a window of `window`.
    static QSize sizeFor(QSize window);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void followApp();
    void refresh();
    void react();
    void handOver();
    void closePicker();
    static QCoro::Task<> handOverTask(AppModel* app, Workspace workspace, Hooks hooks);

    AppModel& m_app;
    std::shared_ptr<NewWorkspaceCalls> m_calls;
    Hooks m_hooks;
    std::unique_ptr<NewWorkspaceModel> m_model;
    NewWorkspaceWhereSection* m_where;
    NewWorkspaceHowSection* m_how;
    QWidget* m_failureRow;
    NWRule* m_failure;
    NWButton* m_retry;
    QLabel* m_status;
    NWRule* m_createdNotice;
    NWButton* m_cancel;
    NWButton* m_primary;
    QWidget* m_form;
    QWidget* m_footer;
    QPointer<QWidget> m_pickerOverlay;
    QString m_syncToken;
    bool m_finishing = false;
    bool m_handedOver = false;
    CLIAgent m_cursorAgent = CLIAgent::unknown;
    std::optional<QString> m_createdId;
    bool m_sessionEnded = false;
    int m_staleGeneration = 0;
};

}  // namespace varnu
