#pragma once

#include <QScrollArea>
#include <functional>
#include <vector>

#include "features/files/FilesTypes.h"

class QAbstractButton;

namespace varnu {

// The path bar's crumbs: the folders from the root to the one shown, each a button that opens
// its folder, with a mark after them when the folder is a git repository. Crumbs keep their
// whole names: a path wider than the bar scrolls sideways (by wheel or touchpad, no bar
// drawn), and the folder shown is kept in view at every width.
class FilesCrumbBar : public QScrollArea {
    Q_OBJECT
public:
    explicit FilesCrumbBar(QWidget* parent = nullptr);

    // `canOpen` judges each crumb once; a crumb it refuses is drawn faint and cannot be
    // clicked.
    void setCrumbs(const std::vector<FilesCrumb>& crumbs, bool isGitRepo,
                   const std::function<bool(const FilesCrumb&)>& canOpen);
    // The crumb buttons, root first.
    QList<QAbstractButton*> buttons() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void opened(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void keepShownFolderInView();

    QWidget* m_row;
};

}  // namespace varnu
