#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QMenu;
class QStackedLayout;

namespace varnu {

class BillingSpinner;
class SheetHost;
class ThemedLabel;
class UploadCoordinator;
class IconButton;

// The paperclip of the workspace header: a menu to upload files from this computer, browse
// the host's folders and list what was uploaded; while uploads run, their progress; while
// something keeps uploads from starting, disabled with the reason as its tooltip.
class AttachFilesControl final : public QWidget {
    Q_OBJECT
public:
    // A sheet's card, given how to close it; none leaves its menu item out.
    using MakeSheet = std::function<QWidget*(UploadCoordinator&, std::function<void()> close)>;

    AttachFilesControl(UploadCoordinator& coordinator, MakeSheet hostBrowser,
                       MakeSheet uploadedFiles, QWidget* parent = nullptr);
    ~AttachFilesControl() override;

    // The menu as it would open now (for tests and the accessible action).
    QMenu* buildMenu();
    // Opens the file dialog (tests replace what it does).
    std::function<void()> pickFiles;

private:
    void refresh();
    void openMenu();
    void present(const MakeSheet& make);
    void choose();

    QPointer<UploadCoordinator> m_coordinator;
    MakeSheet m_hostBrowser;
    MakeSheet m_uploadedFiles;
    QStackedLayout* m_stack;
    IconButton* m_clip;
    ThemedLabel* m_percent;
    BillingSpinner* m_spinner;
    QWidget* m_readout;
    QPointer<SheetHost> m_sheet;
};

}  // namespace varnu
