#pragma once

#include <functional>

namespace varnu {

// Starts the app as the desktop launches it and runs its event loop; returns its exit status.
// `started` runs once the application object exists, before anything else of ours: the cold
// start bench watches for the first paint from there.
int runVarnu(int argc, char** argv, const std::function<void()>& started = {});

}  // namespace varnu
