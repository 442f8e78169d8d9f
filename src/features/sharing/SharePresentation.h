#pragma once

#include <QString>
#include <optional>

#include "features/sharing/TranscriptSharesModel.h"
#include "state/NavigationData.h"
#include "wire/WireTranscriptShares.h"

namespace varnu {

class TranscriptWatchSession;

// How the sharing views read: the words and flags of a received share's sidebar row, the
// share control and its readers list, the share dialog and the shared conversation pane.
// Plain functions of the models, tested without widgets.
namespace SharePresentation {

// A share granted to the person, as the sidebar and the tab bar show it.
SharedConversation row(const TranscriptShare& share, bool busy);

// The control's count: the loaded readers list's rows, else the workspace record's count;
// none when the readers list is not the person's (the control is then not shown).
std::optional<int> count(const std::optional<TranscriptSharesModel::Watchers>& entry,
                         int recordCount);
QString controlHelp(int count);
QString controlName(int count);

// A reader in the readers list.
QString readerName(const TranscriptShare& share);
QString readerStatus(const TranscriptShare& share);
bool readerReading(const TranscriptShare& share);  // accepted: the status line is quiet

// The share dialog.
QString dialogTitle(const QString& conversationName);
QString scopeTitle(TranscriptShareScope scope);
QString scopeExplanation(TranscriptShareScope scope);
inline constexpr char kEmailPlaceholder[] = "alex@yourcompany.com";
inline constexpr char kWarning[] =
    "Whoever you invite reads everything the CLI has read: a .env it printed, a token in some "
    "command's output, whole files. Taking the share away later stops what comes next, not "
    "what they have already seen.";

// The shared conversation pane.
QString agentOf(const TranscriptShare& share);
QString sharedByHelp(const TranscriptShare& share);
QString readOnlyHelp(const TranscriptShare& share);
struct PaneContent {
    enum class Kind { message, conversation, skeleton };
    Kind kind = Kind::skeleton;
    QString title;
    std::optional<QString> detail;
    bool operator==(const PaneContent&) const = default;
};
// Block reasons first (the watcher's, else the share's), then a closed watcher's label, then
// the conversation; the placeholder while there is no watcher.
PaneContent pane(const TranscriptShare& share, const TranscriptWatchSession* watch);

}  // namespace SharePresentation

}  // namespace varnu
