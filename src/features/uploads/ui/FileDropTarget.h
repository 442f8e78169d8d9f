#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QWidget;

namespace varnu {

class UploadCoordinator;

// Makes a terminal pane a drop target for files: while a drag with files hovers, a card over
// the pane says where they will go (or why they cannot); a drop hands the file URLs to the
// workspace's upload queue unless uploads are blocked. Other URLs are left out; a drop with
// no file is refused. The overlay lets the drag reach the pane beneath.
class FileDropTarget final : public QObject {
    Q_OBJECT
public:
    // Installs itself on `pane` (which owns it).
    static FileDropTarget* install(QWidget* pane, UploadCoordinator& coordinator);

    // The file URLs of a drop, in the order given.
    static QList<QUrl> fileUrls(const QList<QUrl>& urls);
    bool targeted() const { return m_overlay != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FileDropTarget(QWidget* pane, UploadCoordinator& coordinator);
    void showOverlay();
    void hideOverlay();

    QWidget* m_pane;
    QPointer<UploadCoordinator> m_coordinator;
    QPointer<QWidget> m_overlay;
};

}  // namespace varnu
