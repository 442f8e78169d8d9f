#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "features/new_workspace/NewWorkspaceCalls.h"
#include "features/new_workspace/NewWorkspaceFailure.h"
#include "features/new_workspace/PickedFolder.h"
#include "wire/WireFiles.h"

namespace varnu {

// The folder browser of the new-workspace sheet: one folder of one host at a time, listed
// through the control plane from a few starting folders, with a form to create a folder in
// it and one to duplicate it next to itself. The listed folder is what the person picks.
//
// Main thread only; `changed()` follows every change. Overlapping operations are not
// ordered: each ends `busy` when it ends, and only the newest listing asked for is shown.
class FolderPickerModel : public QObject {
    Q_OBJECT
public:
    struct Input {
        QString hostId;
        QString hostName;
        std::vector<QString> extraRoots;
        std::optional<QString> initialPath;
        bool emphasiseNewFolder = false;
    };
    struct Crumb {
        QString label;
        QString path;
        bool operator==(const Crumb&) const = default;
    };

    FolderPickerModel(std::shared_ptr<NewWorkspaceCalls> calls, Input input,
                      QObject* parent = nullptr);
    ~FolderPickerModel() override;

    const Input& input() const { return m_input; }
    const std::optional<FSBrowseResponse>& current() const { return m_current; }
    bool busy() const { return m_busy > 0; }
    const std::optional<NewWorkspaceFailure>& failure() const { return m_failure; }
    const QString& newFolderName() const { return m_newFolderName; }
    bool creatingFolder() const { return m_creatingFolder; }
    const QString& duplicateName() const { return m_duplicateName; }
    bool duplicating() const { return m_duplicating; }
    bool didFirstLoad() const { return m_didFirstLoad; }

    void setNewFolderName(const QString& name);
    void setDuplicateName(const QString& name);
    // The two forms: each toggle opens its own and closes the other. Opening the duplicate
    // form with an empty name suggests "<folder>-copy".
    void toggleNewFolder();
    void toggleDuplicate();

    // The first listing: the initial folder, else the host's starting folder.
    QCoro::Task<> start();
    // Lists `path` ("" for the host's starting folder).
    QCoro::Task<> load(QString path);
    QCoro::Task<> createFolder();
    QCoro::Task<> duplicateFolder();

    std::vector<QString> allRoots() const;
    std::vector<Crumb> crumbs() const;
    QString join(const QString& name) const;
    std::vector<FSEntry> sortedEntries() const;
    static QStringList marks(const FSBrowseResponse& listing);
    // The note shown in place of folder rows, if any.
    std::optional<QString> emptyNote() const;
    // The folder "Use this folder" hands back: the one listed.
    std::optional<PickedFolder> pickable() const;
    bool canCreate() const;
    bool canDuplicate() const;
    // Why a typed folder name cannot be a name, if it cannot: a name with "/" would make
    // more than one folder, and "." and ".." name folders that exist already.
    static std::optional<QString> refusedName(const QString& trimmedName);
    // Spaces and tabs trimmed at both ends (line breaks are kept).
    static QString trimmedName(const QString& name);

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> loadTask(QPointer<FolderPickerModel> self,
                                  std::shared_ptr<NewWorkspaceCalls> calls, QString path);
    static QCoro::Task<> makeTask(QPointer<FolderPickerModel> self,
                                  std::shared_ptr<NewWorkspaceCalls> calls, bool duplicate);
    NewWorkspaceFailure describe(const std::exception_ptr& error, NewWorkspaceStage stage,
                                 const QString& lead) const;
    void endOperation();

    std::shared_ptr<NewWorkspaceCalls> m_calls;
    Input m_input;
    std::optional<FSBrowseResponse> m_current;
    int m_busy = 0;  // operations running
    quint64 m_listing = 0;
    std::optional<NewWorkspaceFailure> m_failure;
    QString m_newFolderName;
    bool m_creatingFolder = false;
    QString m_duplicateName;
    bool m_duplicating = false;
    bool m_didFirstLoad = false;
};

}  // namespace varnu
