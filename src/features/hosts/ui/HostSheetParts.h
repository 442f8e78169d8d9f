#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace varnu {

// Pieces every host sheet shares.
namespace HostSheetParts {
// The note a sheet shows once its host is no longer listed: nothing is left to change, and
// a "Close" button takes the sheet down (Escape does too).
QWidget* goneNote(std::function<void()> close, QWidget* parent = nullptr);
QString goneText();
}  // namespace HostSheetParts

}  // namespace varnu
