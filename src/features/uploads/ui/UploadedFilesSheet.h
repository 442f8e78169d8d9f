#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "wire/WireUploads.h"

class QVBoxLayout;

namespace varnu {

class ElidedLabel;
class UploadCoordinator;
class UploadSymbolButton;

// The sheet that lists what was uploaded into a workspace's uploads folder: the path of a
// file can be typed at the prompt, a file can be deleted after a confirmation. It loads the
// list each time it is shown and again on refresh; a failure keeps the list it had.
class UploadedFilesSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 500;

    UploadedFilesSheet(UploadCoordinator& coordinator, std::function<void()> onClose,
                       QWidget* parent = nullptr);

    void reload();
    bool loading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static QCoro::Task<> load(QPointer<UploadedFilesSheet> self);
    static QCoro::Task<> remove(QPointer<UploadedFilesSheet> self, QString name);
    void render();
    QWidget* makeRow(const WorkspaceUploadsListing::Entry& entry);
    void insertPath(const QString& name);

    QPointer<UploadCoordinator> m_coordinator;
    std::function<void()> m_onClose;
    std::optional<WorkspaceUploadsListing> m_listing;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    std::optional<QString> m_confirmingName;
    std::optional<QString> m_deletingName;
    UploadSymbolButton* m_refresh;
    ElidedLabel* m_folder;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentHolder;
};

}  // namespace varnu
