#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "design/ui/FileListSheet.h"
#include "wire/WireUploads.h"

class QVBoxLayout;

namespace varnu {

class ElidedLabel;
class UploadCoordinator;
class IconButton;
class UploadFileList;
struct UploadFileRow;

// The sheet that lists what was uploaded into a workspace's uploads folder: the path of a
// file can be typed at the prompt, a file can be deleted after a confirmation. It loads the
// list each time it is shown and again on refresh; a failure keeps the list it had.
class UploadedFilesSheet final : public FileListSheet {
    Q_OBJECT
public:
    UploadedFilesSheet(UploadCoordinator& coordinator, std::function<void()> onClose,
                       QWidget* parent = nullptr);

    void reload();
    bool loading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    // The uploaded files, newest first.
    UploadFileList* list() const { return m_list; }

private:
    static QCoro::Task<> load(QPointer<UploadedFilesSheet> self);
    static QCoro::Task<> remove(QPointer<UploadedFilesSheet> self, QString name);
    void render();
    void renderContent();
    UploadFileRow rowOf(const WorkspaceUploadsListing::Entry& entry) const;
    void press(int row, int button);
    void insertPath(const QString& name);

    QPointer<UploadCoordinator> m_coordinator;
    std::function<void()> m_onClose;
    std::optional<WorkspaceUploadsListing> m_listing;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    std::optional<QString> m_confirmingName;
    std::optional<QString> m_deletingName;
    std::vector<WorkspaceUploadsListing::Entry> m_sorted;  // in the order shown
    UploadFileList* m_list;
    IconButton* m_refresh;
    ElidedLabel* m_folder;
};

}  // namespace varnu
