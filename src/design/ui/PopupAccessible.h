#pragma once

namespace varnu {

// Popups as assistive technology finds them. Qt leaves popup windows out of the
// application's accessible children, so a tool walking down from the application never
// reaches an open menu or popover; and our own popover frames would read as plain frames
// that come and go unannounced. Once installed:
//   - the application's accessible face lists every open popup after its windows;
//   - a popover frame of ours reads as a popup menu named by its accessible name, and says
//     when it opens and closes, as a menu does;
// their rows and buttons are the ordinary faces of their widgets (a menu's are its items),
// each pressed through the face as a click presses it.
namespace PopupAccessible {
void install();
}

}  // namespace varnu
