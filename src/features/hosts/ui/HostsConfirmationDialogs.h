#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

namespace varnu {

class HostsModel;
class SheetHost;

// Presents the hosts store's pending question as an in-window sheet over one window: the
// sheet is up exactly while the store holds a confirmation. The action's button answers
// yes; Cancel, Escape and the backdrop answer no.
class HostsConfirmationDialogs final : public QObject {
    Q_OBJECT
public:
    // `window` is the window the sheet belongs to; both it and `store` may go first.
    HostsConfirmationDialogs(HostsModel& store, QWidget* window, QObject* parent = nullptr);
    ~HostsConfirmationDialogs() override;

    // The sheet on screen, if any.
    QWidget* sheet() const { return m_sheet; }

private:
    void sync();
    void takeDown();

    QPointer<HostsModel> m_store;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_sheet;
    QPointer<SheetHost> m_host;
    QUuid m_shown;
};

}  // namespace varnu
