#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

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

private:
    void render();
    void type(const QString& path);
    QWidget* makeRow(const FSEntry& entry);

    QPointer<UploadCoordinator> m_coordinator;
    std::function<void()> m_onClose;
    HostFileBrowserModel* m_model;
    IconButton* m_up;
    QWidget* m_chips;
    ElidedLabel* m_path;
    SheetButton* m_useFolder;
    SheetButton* m_insert;
};

}  // namespace varnu
