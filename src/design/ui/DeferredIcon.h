#pragma once

#include <QIcon>
#include <functional>

namespace varnu {

// An icon that is made only when something first draws or measures it. Some stock icons
// read image files through every image-format plugin the moment they are made; a widget
// that rarely shows its icon (the menu bar's overflow button) need not pay that at start.
// Once made, the icon answers exactly as the icon `make` returns.
QIcon deferredIcon(std::function<QIcon()> make);

}  // namespace varnu
