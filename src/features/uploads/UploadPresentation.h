#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <vector>

#include "design/Palette.h"
#include "features/uploads/UploadItem.h"
#include "wire/WireUploads.h"

namespace varnu {

// What the upload views show, as plain values: the tray's title and rows, the attach
// control's read-out and note, the drop target's card. Tested without widgets.
namespace UploadPresentation {

// "Attachments" with nothing active, else "Attaching 1 file" / "Attaching 3 files".
QString trayTitle(int activeCount);
// "Attaching 1 file" / "Attaching 2 files": the read-out's tooltip.
QString attachingFiles(int count);
// The fraction as a whole percentage, truncated toward zero (0.999 is 99).
int percent(double fraction);

struct Row {
    enum class Trailing { cancel, lock, dismiss };
    QString status;
    Role statusRole = Role::TextDim;
    // sending: determinate bar at `fraction`; sealing: indeterminate bar.
    bool determinateBar = false;
    bool indeterminateBar = false;
    double fraction = 0;
    Trailing trailing = Trailing::cancel;
    bool offersRetry = false;
};
Row row(const UploadItem& item);

// The attach control's resting tooltip and the menu's note about where files land.
QString restingHelp();
QString landingNote(const QString& workspaceMode);

// The drop target's card while a drag hovers: title and explanation; `blocker` when set.
struct DropCard {
    QString symbol;
    Role tint = Role::Accent;
    QString title;
    QString explanation;
};
DropCard dropCard(const std::optional<UploadFailure>& blocker);

// The uploaded-files sheet: the sentence of a failed call, the order of the files (newest
// first by their timestamp text, ties in the answer's order), and the time column (empty
// for a timestamp that is not internet date-time without fractions).
QString uploadedWords(const std::exception_ptr& error);
std::vector<WorkspaceUploadsListing::Entry> sortedUploads(
    std::vector<WorkspaceUploadsListing::Entry> entries);
QString uploadedWhen(const QString& mtime);

}  // namespace UploadPresentation

}  // namespace varnu
