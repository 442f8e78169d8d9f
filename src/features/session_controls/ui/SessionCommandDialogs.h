#pragma once

#include <QObject>
#include <QPointer>

#include "features/session_controls/ui/SessionConfirmationSheet.h"

namespace varnu {

class SessionControlsModel;
class SheetHost;

// Presents the controls model's pending confirmation as an in-window sheet over one window, for
// commands from every surface: the sheet is up exactly while the model holds a
// confirmation. Confirming runs the command through the model (keeping files when the
// keep-files action was taken or the confirmation's primary action keeps them, in the
// current theme's appearance); cancelling clears the confirmation and runs nothing.
class SessionCommandDialogs final : public QObject {
    Q_OBJECT
public:
    // `window` is the window the sheet belongs to; both it and `controls` may go first.
    SessionCommandDialogs(SessionControlsModel& controls, QWidget* window,
                          QObject* parent = nullptr);
    ~SessionCommandDialogs() override;

    // The sheet on screen, if any.
    SessionConfirmationSheet* sheet() const { return m_sheet; }

private:
    void sync();
    void takeDown();

    QPointer<SessionControlsModel> m_controls;
    QPointer<QWidget> m_window;
    QPointer<SessionConfirmationSheet> m_sheet;
    QPointer<SheetHost> m_host;
};

}  // namespace varnu
