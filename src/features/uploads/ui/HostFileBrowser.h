#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "design/ui/FileListSheet.h"
#include "wire/WireFiles.h"

class QVBoxLayout;

namespace varnu {

class ElidedLabel;
class FilesCalls;
class HostFileBrowserModel;
class SheetButton;
class ThemedLabel;
class UploadCoordinator;
class IconButton;
class UploadFileList;
class UploadTextButton;

// The sheet that lists the folders and files of the workspace's host and types the chosen
// one's full path at the prompt; nothing is copied. Starts in the workspace's folder, or the
// home folder when it has none or it is refused.
class HostFileBrowser final : public FileListSheet {
    Q_OBJECT
public:
    HostFileBrowser(UploadCoordinator& coordinator, std::shared_ptr<FilesCalls> calls,
                    std::function<void()> onClose, QWidget* parent = nullptr);

    HostFileBrowserModel& model() const { return *m_model; }
    // The folder's entries, in the order shown.
    UploadFileList* list() const { return m_list; }

private:
    // What the root chips show.
    struct Chips {
        std::vector<QString> roots;
        QString path;
        std::optional<QString> homeDir;
        bool loading = false;
        bool operator==(const Chips&) const = default;
    };

    void render();
    void renderChips();
    void renderContent();
    void showEntries();
    void type(const QString& path);
    void open(int row);

    QPointer<UploadCoordinator> m_coordinator;
    std::function<void()> m_onClose;
    HostFileBrowserModel* m_model;
    UploadFileList* m_list;
    std::vector<FSEntry> m_entries;  // the listing's entries the rows were made from
    std::vector<FSEntry> m_sorted;   // the same, in the order shown
    std::optional<Chips> m_chipsShown;
    IconButton* m_up;
    QWidget* m_chips;
    ElidedLabel* m_path;
    SheetButton* m_useFolder;
    SheetButton* m_insert;
};

}  // namespace varnu
