#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "features/files/FilesModel.h"
#include "wire/WireWorkspaces.h"

class QHBoxLayout;
class QLabel;
class QSplitter;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class QAbstractButton;

namespace varnu {

class AppModel;
class Clock;
class FilesCalls;
class FilesCrumbBar;
class FilesListView;
class FilesTextView;
class ElidedLabel;
class ThemedLabel;

// The remote file browser beside a workspace's page: a path bar (back, forward, up, the
// crumbs, the filter, the sort and refresh), the cleartext notice of an encrypted
// workspace, the folder's list beside the selected file's preview, and a status bar with
// the caller's identity on the host. Alt+Left, Alt+Right and Alt+Up go back, forward and up.
class FilesBrowser : public QWidget {
    Q_OBJECT
public:
    // The narrowest the panel lays itself out in: its list above its preview, its tools
    // under its crumbs.
    static constexpr int kNarrowWidth = 360;

    using ModelFactory = std::function<FilesModel*(const FilesModel::Context&, QObject* parent)>;

    // Lists and reads through `calls`, follows the workspace and the caller's identity on
    // its host in `model`, and times its give-ups on `clock`; `model` and `clock` outlive
    // the browser. `factory`, when given, makes the models instead (tests).
    FilesBrowser(std::shared_ptr<FilesCalls> calls, const AppModel& model, Clock& clock,
                 const Workspace& workspace, QWidget* parent = nullptr, ModelFactory factory = {});

    FilesModel* model() const { return m_model; }
    FilesCrumbBar* crumbBar() const { return m_crumbs; }
    FilesListView* list() const { return m_list; }
    FilesTextView* textView() const { return m_text; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitWidth();
    FilesModel::Context currentContext() const;
    void refresh();
    void refreshCrumbs();
    void refreshListPane();
    void refreshPreviewPane();
    void fillNote(QWidget* page, const QString& text, const QString& secondary,
                  const std::vector<std::pair<QString, std::function<void()>>>& buttons);
    void fillFailure(QWidget* page, const FilesFailure& failure,
                     const std::vector<std::pair<QString, std::function<void()>>>& buttons);
    void runAction(int action);
    void openSortMenu();

    const AppModel& m_app;
    Workspace m_workspace;
    ModelFactory m_factory;
    QPointer<FilesModel> m_model;
    FilesModel::Context m_lastContext;

    QWidget* m_body;
    QAbstractButton* m_back;
    QAbstractButton* m_forward;
    QAbstractButton* m_up;
    FilesCrumbBar* m_crumbs;
    QAbstractButton* m_projectFiles;
    QLineEdit* m_filter;
    QAbstractButton* m_sort;
    QAbstractButton* m_refresh;
    QHBoxLayout* m_barRow;
    QHBoxLayout* m_toolsRow;
    QSplitter* m_split;
    bool m_narrow = false;
    QWidget* m_notice;
    QStackedWidget* m_listStack;
    QWidget* m_listBanner;
    // A note in the list's or the preview's place, and the page that scrolls it when the
    // pane is shorter than the note (the panel stacked in a small window).
    QWidget* m_listNote;
    QWidget* m_listNotePage;
    FilesListView* m_list;
    QStackedWidget* m_previewStack;
    QWidget* m_previewNote;
    QWidget* m_previewNotePage;
    QWidget* m_previewText;
    ElidedLabel* m_previewName;
    ElidedLabel* m_previewMeta;
    FilesTextView* m_text;
    QString m_shownPreviewPath;
    ElidedLabel* m_identity;
    ThemedLabel* m_host;
    ThemedLabel* m_routeNote;
    ThemedLabel* m_counts;
};

}  // namespace varnu
