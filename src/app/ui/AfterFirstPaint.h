#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace varnu {

// Runs `work` once `window` has painted for the first time, from the event loop after that
// paint: for start-up work nothing on the first screen needs. A window that goes before it
// ever paints (or no window at all) runs the work from the event loop all the same, so
// `work` checks that what it touches is still there. A window that is not painted within
// `latest` (started minimised, on a screen that is not drawn) does not hold the work back
// longer than that.
void afterFirstPaint(QWidget* window, std::function<void()> work,
                     std::chrono::milliseconds latest = std::chrono::seconds(2));

}  // namespace varnu
