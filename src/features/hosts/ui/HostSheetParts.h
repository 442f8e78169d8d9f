#pragma once

#include <QString>
#include <functional>

class QHBoxLayout;
class QWidget;

namespace varnu {

class HostsButton;

// Pieces every host sheet shares.
namespace HostSheetParts {
// Puts the note a sheet shows once its host is no longer listed in place of the sheet's
// `content`: nothing is left to change, and a "Close" button, which takes the keyboard, takes
// the sheet down (Escape does too). Returns the note, a widget of `sheet`'s layout.
QWidget* showGone(QWidget* content, std::function<void()> close, QWidget* sheet);
QString goneText();
// The Cancel and Save buttons a sheet's form ends with, made in `owner` and added to `row`
// (named `<name>Cancel` and `<name>Save`): Cancel runs `close`, Save runs `save`. Returns
// Save, whose busy and enabled states are the sheet's to set.
HostsButton* addCancelSave(QHBoxLayout* row, QWidget* owner, const QString& name,
                           std::function<void()> close, std::function<void()> save);
}  // namespace HostSheetParts

}  // namespace varnu
