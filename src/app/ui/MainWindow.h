#pragma once

#include <QMainWindow>

#include "app/ui/RootScreens.h"
#include "state/AppContext.h"

namespace varnu {

class RootView;

// The main window ("varnu.main"). Its content is the root view, which routes on the app
// model's phase. Each time the window is made (at start, or opened again after it was
// closed) its first task boots the session.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppContext& context, RootScreens screens, QWidget* parent = nullptr);

    RootView* rootView() const { return m_root; }

private:
    RootView* m_root;
};

}  // namespace varnu
