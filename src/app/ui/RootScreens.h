#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "state/AppContext.h"

namespace varnu {

class AppServices;
class AppUpdate;
class VarnuNative;

// The screens the root view routes to that other parts of the app build. Each factory
// makes a new screen for the root view, which owns it and drops it when the route moves
// on. Owners plug their screen in by replacing its factory in RootScreens.cpp.
struct RootScreens {
    // The signed-out window, given the sign-out message to show (absent: none).
    std::function<QWidget*(AppContext&, const std::optional<QString>& message)> signedOut;
    // The first-run gates: the profile, then the organisation.
    std::function<QWidget*(AppContext&)> welcomeProfile;
    std::function<QWidget*(AppContext&)> welcomeAccount;
    // The main window shell.
    std::function<QWidget*(AppContext&)> shell;

    // Ways out of the connection-trouble screen that the application provides.
    std::function<void()> relaunch;
    std::function<void()> openStatus;

    // Called once with the root view: what stays over every route (the invitation sheet).
    std::function<void(QWidget* root)> decorate;

    // The desktop coordinator the menu commands act through; none leaves them out.
    VarnuNative* native = nullptr;
    // The update check the update band and "Check for Updates…" read; none leaves them out.
    AppUpdate* update = nullptr;

    static RootScreens defaults(AppServices& services);
};

}  // namespace varnu
