#pragma once

#include <QSize>

class QWidget;

namespace varnu {

// The identities of the app's two windows, by which other parts find them.
namespace VarnuWindowID {
inline constexpr const char kMain[] = "varnu.main";
inline constexpr const char kStatus[] = "varnu.status";
}  // namespace VarnuWindowID

// Window chrome. The desktop draws the title bar here, so what remains is the window's
// title, identity and sizes; the status window keeps the same standard frame.
namespace WindowChrome {
inline constexpr char kMainTitle[] = "Varnu";
inline constexpr QSize kMainMinimumSize{900, 560};
inline constexpr QSize kMainDefaultSize{1100, 700};
inline constexpr char kStatusTitle[] = "Varnu Status";
inline constexpr QSize kStatusDefaultSize{720, 640};

// Gives a window the main window's identity, title and sizes. Applying it again to a
// window already styled changes nothing (a size the person chose is kept).
void configureMain(QWidget* window);
void configureStatus(QWidget* window);
bool isMainWindow(const QWidget* window);
}  // namespace WindowChrome

}  // namespace varnu
