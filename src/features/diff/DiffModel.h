#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

#include "features/diff/DiffEntry.h"
#include "features/diff/DiffFailure.h"
#include "platform/Cancellation.h"
#include "wire/WireDiff.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

class Clock;

// The diff of one workspace's worktree: whether it may be read, the last answer as file
// entries, the current failure, and a refresh every 4 s while the workspace is live and
// the app is active. The panel makes one per shown workspace.
class DiffModel : public QObject {
    Q_OBJECT
public:
    enum class Gate { open, notGit, zeroKnowledge };
    using Fetch = std::function<QCoro::Task<WorkspaceDiffResponse>(QString workspaceId)>;

    static constexpr std::chrono::milliseconds kPollInterval{4000};
    static constexpr std::chrono::milliseconds kDeadline{12000};

    DiffModel(Fetch fetch, Clock& clock, Workspace workspace, QObject* parent = nullptr);

    Gate gate() const;
    const std::vector<DiffEntry>& entries() const { return m_entries; }
    const std::vector<DiffLine>& orphanLines() const { return m_orphanLines; }
    bool truncated() const { return m_truncated; }
    const std::optional<QDateTime>& lastLoaded() const { return m_lastLoaded; }
    const std::optional<DiffFailure>& failure() const { return m_failure; }
    bool loading() const { return m_loading; }
    const std::optional<QDateTime>& loadStartedAt() const { return m_loadStartedAt; }
    bool everAnswered() const { return m_everAnswered; }
    bool unreadable() const { return m_unreadable; }
    bool revealedZeroKnowledge() const { return m_revealedZeroKnowledge; }
    const QSet<QString>& expanded() const { return m_expanded; }
    const Workspace& workspace() const { return m_workspace; }
    bool isPolling() const { return m_polling; }
    // Whether it goes on refreshing by itself: the workspace is live and no failure stops it.
    bool pollsOnItsOwn() const;
    int totalAdded() const;
    int totalRemoved() const;

    // Starts (or restarts) the refresh loop, reading at once, when the gate is open.
    void start();
    // Clears the failure and starts again (Retry, and the read-again control).
    void retry();
    // The person agreed to read an encrypted workspace's diff in the clear.
    void revealZeroKnowledge();
    // Gives up on the request in flight and the loop; the stopped failure stands.
    void stopWaiting();
    // Ends the loop and nothing else (the panel left the screen).
    void stopPolling();
    void toggle(const QString& path);
    void expandAll();
    void collapseAll();
    void workspaceUpdated(const Workspace& workspace);
    void scenePhaseChanged(bool active);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> run(Generation::Ticket ticket);
    QCoro::Task<> load(Generation::Ticket ticket);
    void apply(const WorkspaceDiffResponse& answer);
    void setFailure(std::optional<DiffFailure> failure);
    void cancelLoop();

    Fetch m_fetch;
    Clock& m_clock;
    Workspace m_workspace;
    Generation m_loop;
    int m_inFlight = 0;

    std::vector<DiffEntry> m_entries;
    std::vector<DiffLine> m_orphanLines;
    bool m_truncated = false;
    std::optional<QDateTime> m_lastLoaded;
    std::optional<DiffFailure> m_failure;
    bool m_loading = false;
    std::optional<QDateTime> m_loadStartedAt;
    bool m_everAnswered = false;
    bool m_unreadable = false;
    bool m_revealedZeroKnowledge = false;
    QSet<QString> m_expanded;
    bool m_polling = false;
    bool m_didAutoExpand = false;
    bool m_sawActivePhase = false;
};

}  // namespace varnu
