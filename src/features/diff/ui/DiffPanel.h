#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Cancellation.h"
#include "wire/WireWorkspaces.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace varnu {

class AppModel;
class Clock;
class DiffCalls;
class IconButton;
class DiffListView;
class DiffModel;
class SessionStore;
class SheetButton;
class ThemedLabel;

// The worktree diff beside a workspace's terminal: a header with the file count, the line
// totals and its controls; one body (not a git folder, the encrypted workspace's consent, a
// failure before any answer, the wait for the first answer, or the changed files); and the
// time of the last answer. A new model is made each time the panel comes on screen, and its
// polling stops when the panel leaves it.
class DiffPanel : public QWidget {
    Q_OBJECT
public:
    // Reads the diff through `calls`, follows the workspace in `model`'s list and times its
    // waits on `clock`; `model` and `clock` outlive the panel. `onClose`, when given, is the
    // action of a close control in the header; without it there is no such control.
    DiffPanel(std::shared_ptr<DiffCalls> calls, const AppModel& model, Clock& clock,
              const Workspace& workspace, std::function<void()> onClose = {},
              QWidget* parent = nullptr);
    ~DiffPanel() override;

    // The footer then says whether the session ended as the page beside it does: from the
    // workspace's session in `sessions` (which outlives the panel), not from the record.
    void followSession(const SessionStore& sessions);

    DiffModel* model() const;
    DiffListView* list() const { return m_list; }
    // The model comes from here in tests (a fake control plane); by default the app's client.
    using ModelFactory = std::function<DiffModel*(const Workspace&, QObject* parent)>;
    void setModelFactory(ModelFactory factory) { m_factory = std::move(factory); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void makeModel();
    void refresh();
    void refreshFailureBlock(QWidget* block, bool withSnapshotNote);
    void followWorkspaces();
    bool sessionOver() const;
    void refreshFooter();
    void watchTheWait();

    const AppModel& m_app;
    const SessionStore* m_sessions = nullptr;
    QMetaObject::Connection m_sessionWatch;
    Clock& m_clock;
    Workspace m_workspace;
    ModelFactory m_factory;
    QPointer<DiffModel> m_model;
    Generation m_waitTimer;
    bool m_waitIsLong = false;
    std::optional<QDateTime> m_waitKey;  // the request the wait timer runs for

    ThemedLabel* m_count;
    ThemedLabel* m_truncatedMark;
    ThemedLabel* m_plus;
    ThemedLabel* m_minus;
    IconButton* m_expand;
    IconButton* m_reread;
    IconButton* m_close = nullptr;
    QStackedWidget* m_stack;
    QWidget* m_notGit;
    QWidget* m_consent;
    QWidget* m_failureOnly;
    QWidget* m_failurePage;
    QWidget* m_waiting;
    SheetButton* m_stopWaiting;
    QWidget* m_listPage;
    QWidget* m_listFailure;
    QWidget* m_sealed;
    QWidget* m_clean;
    DiffListView* m_list;
    QWidget* m_footer;
    ThemedLabel* m_footerText;
};

}  // namespace varnu
