#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "features/new_workspace/FolderPickerModel.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace varnu {

class NWButton;
class NWHint;
class NWPathWell;
class NWRule;
class NWSheetHeader;
class VarnuField;

// The folder browser the new-workspace sheet shows over itself: root chips, a breadcrumb,
// the listed folder's rows, the new-folder and duplicate forms, and "Use this folder". It
// never closes itself: its pick and cancel go to whoever presents it.
class NewWorkspaceFolderPicker final : public QWidget {
    Q_OBJECT
public:
    using OnPick = std::function<void(const PickedFolder&)>;
    using OnCancel = std::function<void()>;

    NewWorkspaceFolderPicker(std::unique_ptr<FolderPickerModel> model, OnPick onPick,
                             OnCancel onCancel, QWidget* parent = nullptr);
    ~NewWorkspaceFolderPicker() override;

    FolderPickerModel& model() { return *m_model; }

    static constexpr QSize kSize{560, 520};
    // The least it shrinks to inside a small sheet (its listing scrolls).
    static constexpr QSize kSmallest{360, 320};
    static constexpr int kListingHeight = 236;
    static constexpr int kRowHeight = 26;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void rebuildChips();
    void rebuildCrumbs();
    void rebuildRows();
    void focusListing();
    void orderTabs();
    void pickCurrent();

    std::unique_ptr<FolderPickerModel> m_model;
    OnPick m_onPick;
    OnCancel m_onCancel;
    NWSheetHeader* m_header;
    QWidget* m_chips;
    QHBoxLayout* m_chipsLayout;
    QWidget* m_crumbs;
    QHBoxLayout* m_crumbsLayout;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    NWRule* m_failure;
    NWButton* m_newToggle;
    NWButton* m_duplicateToggle;
    QWidget* m_newPanel;
    VarnuField* m_newName;
    NWButton* m_create;
    QWidget* m_duplicatePanel;
    VarnuField* m_duplicateName;
    NWButton* m_duplicate;
    NWPathWell* m_well;
    NWButton* m_cancel;
    NWButton* m_use;
    std::optional<FSBrowseResponse> m_shownListing;
    bool m_shownBusy = false;
    bool m_focusListingWhenLoaded = false;
};

}  // namespace varnu
