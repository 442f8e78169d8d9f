#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "features/files/FilesFailure.h"
#include "features/files/FilesTypes.h"
#include "platform/Cancellation.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireFiles.h"

namespace varnu {

class Clock;
struct Workspace;

// The remote file browser's state: one folder of the workspace's host at a time, a back
// and forward history, a filter and sort for display, the selection and a text preview.
// Listings and previews each take a ticket of their own generation; an answer whose ticket is
// no longer current changes nothing. Names come from the host: an entry whose name is not a
// single file name (a slash, a NUL, "." or "..") is listed but never opened or joined to a
// path, and selecting it says why.
class FilesModel : public QObject {
    Q_OBJECT
public:
    struct Context {
        QString hostId;
        QString hostLabel;
        QString rootPath;  // the workspace's folder; empty when it records none
        FilesIdentity identity;
        bool operator==(const Context&) const = default;

        static Context of(const Workspace& workspace, const std::optional<YouAre>& youAre);
    };

    enum class Phase { idle, loading, loaded, failed };

    struct PreviewNone {
        bool operator==(const PreviewNone&) const = default;
    };
    struct PreviewLoading {
        QString path;
        bool operator==(const PreviewLoading&) const = default;
    };
    struct PreviewRefused {
        QString path;
        FilesRefusal refusal;
        bool operator==(const PreviewRefused&) const = default;
    };
    struct PreviewFailed {
        QString path;
        FilesFailure failure;
        bool operator==(const PreviewFailed&) const = default;
    };
    using PreviewPhase =
        std::variant<PreviewNone, PreviewLoading, FilesPreview, PreviewRefused, PreviewFailed>;

    // The calls, injected so tests can play the host.
    using List =
        std::function<QCoro::Task<FSBrowseResponse>(FilesRoute, QString hostId, QString path)>;
    using Read = std::function<QCoro::Task<FSFileResponse>(QString hostId, QString path)>;

    static constexpr std::chrono::milliseconds kListingGiveUp{35000};
    static constexpr std::chrono::milliseconds kPreviewGiveUp{45000};
    static constexpr qsizetype kSniffBytes = 8192;

    FilesModel(List list, Read read, Clock& clock, Context context, QObject* parent = nullptr);

    const Context& context() const { return m_context; }
    FilesRoute route() const { return m_route; }
    const QString& path() const { return m_path; }
    const std::vector<FSEntry>& entries() const { return m_entries; }
    // The folder `entries` came from. While another folder loads, `path` already names that
    // one; the rows on screen still belong here, and opening one joins this path.
    const QString& listedPath() const { return m_listedPath; }
    Phase phase() const { return m_phase; }
    const std::optional<FilesFailure>& failure() const { return m_failure; }
    const PreviewPhase& previewPhase() const { return m_previewPhase; }
    const std::optional<QString>& serverParent() const { return m_serverParent; }
    const std::optional<QString>& homeDir() const { return m_homeDir; }
    bool isGitRepo() const { return m_isGitRepo; }
    const std::optional<QString>& routeNote() const { return m_routeNote; }
    FilesSort sort() const { return m_sort; }
    bool sortAscending() const { return m_sortAscending; }
    const QString& filter() const { return m_filter; }
    const std::optional<QString>& selection() const { return m_selection; }

    void setSort(FilesSort sort);
    void setSortAscending(bool ascending);
    void setFilter(const QString& filter);
    void setSelection(std::optional<QString> name);

    void start(const Context& context);
    void update(const Context& context);
    void navigate(const QString& path, bool record);
    void goBack();
    void goForward();
    bool canGoBack() const { return m_cursor > 0; }
    bool canGoForward() const { return m_cursor >= 0 && m_cursor < int(m_history.size()) - 1; }
    void refresh();
    std::optional<QString> parent() const;
    bool canOpen(const FilesCrumb& crumb) const;
    void switchToHostRoute();
    void backToProjectRoute();
    void stopWaiting();
    std::vector<FSEntry> visibleEntries() const;
    int folderCount() const;
    std::optional<FSEntry> selectedEntry() const;
    // Both take the entry by value: a view's row may go away while they run.
    void activate(FSEntry entry);
    void selectionChanged();

    void preview(FSEntry entry);
    void stopPreviewWaiting();
    std::optional<QString> previewedPath() const;

    static bool hiddenName(const QString& name);

Q_SIGNALS:
    void changed();

private:
    void beginListing(const QString& path);
    void clearPreview();
    QCoro::Task<> listTask(Generation::Ticket ticket, QString requested);
    QCoro::Task<> listGiveUp(Generation::Ticket ticket);
    QCoro::Task<> readTask(Generation::Ticket ticket, FSEntry entry, QString target);
    QCoro::Task<> readGiveUp(Generation::Ticket ticket, QString target);
    void refuseName(const FSEntry& entry);
    void apply(const FSBrowseResponse& answer, const QString& requested);
    FilesFailure describe(const std::exception_ptr& error, const QString& target) const;

    List m_list;
    Read m_read;
    Clock& m_clock;
    Context m_context;
    FilesRoute m_route = FilesRoute::project;
    QString m_path;
    std::vector<FSEntry> m_entries;
    QString m_listedPath;
    Phase m_phase = Phase::idle;
    std::optional<FilesFailure> m_failure;
    PreviewPhase m_previewPhase = PreviewNone{};
    std::optional<QString> m_serverParent;
    std::optional<QString> m_homeDir;
    bool m_isGitRepo = false;
    std::optional<QString> m_routeNote;
    FilesSort m_sort = FilesSort::name;
    bool m_sortAscending = true;
    QString m_filter;
    std::optional<QString> m_selection;
    std::vector<QString> m_history;
    int m_cursor = -1;
    Generation m_listing;
    Generation m_previews;
};

}  // namespace varnu
