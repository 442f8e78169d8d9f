#include "app/ui/MainWindow.h"

#include "app/ui/RootView.h"
#include "app/ui/WindowChrome.h"
#include "platform/Cancellation.h"
#include "state/AppModel.h"

namespace varnu {

MainWindow::MainWindow(AppContext& context, RootScreens screens, QWidget* parent)
    : QMainWindow(parent) {
    WindowChrome::configureMain(this);
    m_root = new RootView(context, std::move(screens), this);
    setCentralWidget(m_root);
    // The model outlives every window; the boot is not tied to this one.
    detach(context.model.boot(), "boot");
}

}  // namespace varnu
