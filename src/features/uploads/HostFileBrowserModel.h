#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/files/FilesCalls.h"
#include "platform/Cancellation.h"
#include "wire/APIError.h"
#include "wire/WireFiles.h"

namespace varnu {

// The host folder browser's state: lists the folders of the workspace's host through the
// file browser's calls, starts in the workspace's folder (falling back to the home folder
// once when that is refused), keeps the last folder that loaded when a later one fails, and
// applies only the newest request's outcome. Nothing is transferred: the chosen path is
// typed at the prompt. Main thread only.
class HostFileBrowserModel final : public QObject {
    Q_OBJECT
public:
    HostFileBrowserModel(std::shared_ptr<FilesCalls> calls, QString hostId, QString hostname,
                         QObject* parent = nullptr);

    void load(std::optional<QString> path, bool fallingBackToHome);

    const std::optional<FSBrowseResponse>& listing() const { return m_listing; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const std::optional<QString>& failedPath() const { return m_failedPath; }
    // The last component of the folder that failed ("Couldn't open <name>.").
    std::optional<QString> failedName() const;
    const std::optional<QString>& selectedName() const { return m_selectedName; }
    void select(std::optional<QString> name);
    std::optional<FSEntry> selectedEntry() const;
    // The full path of an entry of the listed folder; none when the host named it with
    // something that is not one plain name ("..", "a/b", an absolute path): such an entry is
    // shown, never joined to the folder or typed.
    std::optional<QString> pathOf(const FSEntry& entry) const;
    // Folders first, then files, each in the file manager's order; ties keep the host's.
    static std::vector<FSEntry> sorted(std::vector<FSEntry> entries);
    QString describe(const APIError& error) const;

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<> run(QPointer<HostFileBrowserModel> self, Generation::Ticket ticket,
                             std::optional<QString> path, bool mayFallBack);

    std::shared_ptr<FilesCalls> m_calls;
    QString m_hostId;
    QString m_hostname;
    std::optional<FSBrowseResponse> m_listing;
    std::optional<QString> m_selectedName;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    std::optional<QString> m_failedPath;
    Generation m_generation;
};

}  // namespace varnu
