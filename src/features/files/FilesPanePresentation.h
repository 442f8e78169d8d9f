#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "features/files/FilesModel.h"

namespace varnu {

// The file browser panes' words for each state of the model, as plain functions.
namespace FilesPanePresentation {

// What the list pane shows instead of rows, or none when it shows the rows.
struct Note {
    QString text;
    QString secondary;
    bool waiting = false;           // a wait with a stop control
    bool failure = false;           // the listing's failure, with its buttons
    std::optional<QString> action;  // "Try again"
    bool operator==(const Note&) const = default;
};
std::optional<Note> listNote(const FilesModel& model);

enum class Action { tryAgain, browseHost, homeFolder, back };
struct ActionButton {
    QString title;
    Action action;
    bool operator==(const ActionButton&) const = default;
};
std::vector<ActionButton> actions(const FilesModel& model, const FilesFailure& failure);

// The last name of a path ("/srv/app/" -> "app", "/" -> "/").
QString lastName(const QString& path);
// "first 512 KB of 5 MB · 1,204 lines · 3 Dec 2026, 14:05".
QString meta(const FilesPreview& preview);
// "3 folders, 12 files" with the shown count when a filter hides some.
QString counts(const FilesModel& model);

}  // namespace FilesPanePresentation

}  // namespace varnu
