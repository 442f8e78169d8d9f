#pragma once

#include <QMainWindow>

namespace varnu {

// The main window. Its content is the root view, which routes on the app's phase.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace varnu
