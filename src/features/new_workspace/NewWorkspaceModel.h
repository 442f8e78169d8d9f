#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/new_workspace/CLIFlagCatalogue.h"
#include "features/new_workspace/NewWorkspaceCalls.h"
#include "features/new_workspace/NewWorkspaceFailure.h"
#include "features/new_workspace/PickedFolder.h"
#include "platform/Tone.h"
#include "state/HostList.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireMe.h"
#include "wire/WireRepositories.h"
#include "wire/WireWorkspaceCommands.h"
#include "wire/WireWorkspaces.h"

namespace varnu {

// Where a new workspace starts: a folder already on the host, a clone into an empty folder,
// or a new empty folder.
enum class NewWorkspaceSource { existing, clone, newFolder };

// The look of a notice line: waiting on someone, failed, or merely informing.

struct FormNotice {
    QString text;
    Tone tone = Tone::waiting;
    bool operator==(const FormNotice&) const = default;
};

// A notice about the picked folder; a blocking one also keeps the form from submitting.
struct FolderNotice {
    QString text;
    bool blocking = false;
    bool operator==(const FolderNotice&) const = default;
};

// Everything one presentation of the new-workspace sheet shows and edits: the
// organisation's hosts and workspaces as last handed over, the chosen host, where the
// workspace starts and how it runs, what the chosen host offers (cached per host for the
// presentation), and the outcome of a submission. Nothing of it is saved.
//
// Main thread only. `changed()` follows every change of a field. Reads never report a
// failure: a failed read leaves the previous value. Only the submission sets `failure`.
class NewWorkspaceModel : public QObject {
    Q_OBJECT
public:
    using Source = NewWorkspaceSource;

    explicit NewWorkspaceModel(std::shared_ptr<NewWorkspaceCalls> calls, QObject* parent = nullptr);
    ~NewWorkspaceModel() override;

    // The limits the checks enforce.
    static constexpr qsizetype kMaxName = 80;
    static constexpr qsizetype kMaxBranch = 120;
    static constexpr qsizetype kMaxArgs = 32;
    static constexpr qsizetype kMaxArgLength = 256;
    static constexpr qsizetype kMaxRecents = 8;

    const HostList& hosts() const { return m_hosts; }
    const QList<Workspace>& workspaces() const { return m_workspaces; }
    const std::optional<AccountSummary>& account() const { return m_account; }
    bool didSync() const { return m_didSync; }
    const QString& hostId() const { return m_hostId; }
    Source source() const { return m_source; }
    const std::optional<PickedFolder>& picked() const { return m_picked; }
    const QString& remoteURL() const { return m_remoteURL; }
    const QString& gitPat() const { return m_gitPat; }
    CLIAgent cliAgent() const { return m_cliAgent; }
    const QString& branch() const { return m_branch; }
    WorkspaceMode mode() const { return m_mode; }
    bool e2e() const { return m_e2e; }
    const QString& name() const { return m_name; }
    const QString& cursorKeyOverride() const { return m_cursorKeyOverride; }
    bool showCLIOptions() const { return m_showCLIOptions; }
    const QString& rawArgs() const { return m_rawArgs; }
    const std::vector<RecentProject>& recents() const { return m_recents; }
    const std::vector<Repository>& repositories() const { return m_repositories; }
    const std::optional<CursorApiKeyStatus>& cursorKeySaved() const { return m_cursorKeySaved; }
    bool cursorKeyFetched() const { return m_cursorKeyFetched; }
    const QHash<QString, bool>& hostE2ECapable() const { return m_hostE2ECapable; }
    const QHash<QString, std::vector<QString>>& browseRoots() const { return m_browseRoots; }
    const QHash<QString, QHash<QString, bool>>& cliAvailability() const {
        return m_cliAvailability;
    }
    bool busy() const { return m_busy; }
    const std::optional<NewWorkspaceFailure>& failure() const { return m_failure; }
    const std::optional<Workspace>& created() const { return m_created; }
    // Set with `created` when the workspace does not run the way it was asked for (asked to
    // be encrypted and is not): the person is told before it opens.
    const std::optional<QString>& createdNotice() const { return m_createdNotice; }
    int staleListGeneration() const { return m_staleListGeneration; }

    // The fields the form edits directly.
    void presetHost(const QString& hostId);
    void setRemoteURL(const QString& value);
    void setGitPat(const QString& value);
    void setCliAgent(CLIAgent agent);
    void setBranch(const QString& value);
    void setMode(WorkspaceMode mode);
    void setE2E(bool on);
    void setName(const QString& value);
    void setCursorKeyOverride(const QString& value);
    void setShowCLIOptions(bool shown);
    void setRawArgs(const QString& value);

    // Takes over the app's lists and keeps the chosen host while it is listed, else chooses
    // the first online host in display order (the first host when none is online). Whenever
    // the chosen host changes, the picked folder and the shown failure go with it.
    void sync(const HostList& hosts, const QList<Workspace>& workspaces,
              const std::optional<AccountSummary>& account);
    // Online hosts first, then by display name as a file browser orders names.
    QList<AgentHost> sortedHosts() const;
    // The person chose a host: the folder and failure are cleared and the host's extras load
    // in the background.
    void selectHost(const QString& hostId);
    void select(Source source);
    void pick(const PickedFolder& folder);
    // The chosen host's name for texts; "this agent" when none is chosen.
    QString hostDisplayName() const;
    // The recent projects of the listed hosts, at most eight; none before the first sync.
    std::vector<RecentProject> recentProjects() const;
    static QString displayNameOf(const AgentHost& host);

    // Loads (never throw; a failure leaves the previous value).
    QCoro::Task<> load();
    QCoro::Task<> loadRecents();
    QCoro::Task<> loadRepositories();
    QCoro::Task<> loadHostExtras();
    QCoro::Task<> loadCursorKeyIfNeeded();
    // Whether the chosen host is known not to be able to start `agent`.
    bool cliUnavailable(CLIAgent agent) const;

    // The catalogue flags of the current agent: switched on, and their values. Each agent
    // keeps its own choices while the person switches between agents.
    bool flagOn(const CLIFlag& flag) const;
    void setFlagOn(const CLIFlag& flag, bool on);
    QString value(const CLIFlag& flag) const;
    void setFlagValue(const CLIFlag& flag, const QString& value);
    // The arguments sent: switched-on flags in catalogue order, then the extra flags.
    QStringList resolvedCLIArgs() const;
    // The command as one line: the program, then the arguments.
    QString commandPreview() const;

    // The checks (NewWorkspaceChecks.cpp): the first reason the form cannot be submitted,
    // and the notices the sheet shows.
    std::optional<QString> blockingReason() const;
    std::optional<FormNotice> hostNotice() const;
    QString sourceHint() const;
    std::optional<FolderNotice> collisionNotice() const;
    std::optional<FolderNotice> cloneTargetNotice() const;
    std::optional<FormNotice> e2eNotice() const;
    std::optional<FormNotice> cursorNotice() const;
    bool showsIsolation() const;

    // Registers the folder when needed and spawns the workspace; the outcome lands in
    // `created` or `failure`. Never throws. Does nothing while busy or blocked.
    QCoro::Task<> submit(bool isDark, std::optional<QString> pinnedTerminalTheme);

    NewWorkspaceFailureContext failureContext() const;
    QString registrationLabel(const PickedFolder& folder) const;
    static QString repositoryName(const QString& gitURL);
    // Trimmed of white space and line breaks at both ends; none when nothing is left.
    static std::optional<QString> trimmedOrNil(const QString& value);
    // The theme of the new terminal: a pinned "dark" or "light", else by the appearance.
    static QString terminalTheme(const std::optional<QString>& pinned, bool isDark);

Q_SIGNALS:
    void changed();

private:
    struct Resolved {
        QString repositoryId;
        bool isGit = false;
    };
    QString flagKey(const CLIFlag& flag) const;
    void setHost(const QString& hostId);
    template <typename T>
    void assign(T& field, const T& value);
    void setFailure(std::optional<NewWorkspaceFailure> failure);
    const AgentHost* chosenHost() const;
    std::optional<Resolved> knownRepository(const PickedFolder& folder) const;
    // Takes a host's scan of its agents' CLIs (and moves off a chosen agent it lacks).
    void takeCLIScan(const QString& hostId, const HostCLIsResponse& scan);
    static QCoro::Task<> extrasFor(QPointer<NewWorkspaceModel> self,
                                   std::shared_ptr<NewWorkspaceCalls> calls, QString hostId);
    static QCoro::Task<std::optional<Resolved>> resolveRepository(
        QPointer<NewWorkspaceModel> self, std::shared_ptr<NewWorkspaceCalls> calls,
        PickedFolder folder);
    static QCoro::Task<> submitTask(QPointer<NewWorkspaceModel> self,
                                    std::shared_ptr<NewWorkspaceCalls> calls, bool isDark,
                                    std::optional<QString> pinned);
    SpawnWorkspaceRequest spawnRequest(const Resolved& repository, bool isDark,
                                       const std::optional<QString>& pinned) const;

    std::shared_ptr<NewWorkspaceCalls> m_calls;
    HostList m_hosts;
    QList<Workspace> m_workspaces;
    std::optional<AccountSummary> m_account;
    bool m_didSync = false;
    QString m_hostId;
    Source m_source = Source::existing;
    std::optional<PickedFolder> m_picked;
    QString m_remoteURL;
    QString m_gitPat;
    CLIAgent m_cliAgent = CLIAgent::claudeCode;
    QString m_branch;
    WorkspaceMode m_mode = WorkspaceMode::direct;
    bool m_e2e = false;
    QString m_name;
    QString m_cursorKeyOverride;
    bool m_showCLIOptions = false;
    QString m_rawArgs;
    QSet<QString> m_flagOn;
    QHash<QString, QString> m_flagValue;
    std::vector<RecentProject> m_recents;
    std::vector<Repository> m_repositories;
    std::optional<CursorApiKeyStatus> m_cursorKeySaved;
    bool m_cursorKeyFetched = false;
    QHash<QString, bool> m_hostE2ECapable;
    QHash<QString, std::vector<QString>> m_browseRoots;
    QHash<QString, QHash<QString, bool>> m_cliAvailability;
    bool m_busy = false;
    std::optional<NewWorkspaceFailure> m_failure;
    std::optional<Workspace> m_created;
    std::optional<QString> m_createdNotice;
    int m_staleListGeneration = 0;
};

}  // namespace varnu
