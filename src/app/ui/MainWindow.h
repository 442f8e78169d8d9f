#pragma once

#include <QMainWindow>

namespace varnu {

// The main window ("varnu.main"). Its content is the root view, which routes on the app
// model's phase.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace varnu
