#pragma once

#include <QDateTime>
#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "features/conversation/ConversationBlocks.h"
#include "wire/JSONValue.h"

namespace varnu {

namespace Conversation {

// The category of a tool call; summaries list their phrases in this order.
enum class Group { command, read, edit, search, web, agent, todo, other };

// How a tool call reads in its row: an icon, a past-tense verb, what it acted on.
struct Label {
    QString symbol;  // a bundled symbol name
    QString verb;
    QString target;
    std::optional<QString> detail;
    bool mono = false;  // the target is code-like
    Group group = Group::other;
    bool operator==(const Label&) const = default;
};

Label describe(const std::optional<QString>& name, const std::map<QString, JSONValue>& input,
               const std::optional<QString>& filePath);
// The label of a pair: its call's tool and input, its result's file.
Label describe(const ToolPair& pair);
// "Ran 2 commands, read 1 file, edited 3 files".
QString summarize(const std::vector<ToolPairPtr>& pairs);
// The pair changed files: an editing tool, or a result that carries a patch.
bool isEdit(const ToolPair& pair);
struct DiffStat {
    int add = 0;
    int del = 0;
    bool operator==(const DiffStat&) const = default;
};
DiffStat diffstat(const std::vector<QStringList>& patch);

// The time of day in the locale's short form, with day and month before it when the instant
// is not today; empty for an absent or unparsable time. `now` decides what "today" is.
QString formatTime(const std::optional<QString>& at, const QDateTime& now);
QString formatTime(const std::optional<QString>& at);
// "1023 B", "2 KB", "1.0 MB".
QString formatBytes(qint64 n);

// A command with up to three leading changes of directory removed.
QString cleanCommand(const QString& command);
struct SplitPath {
    QString base;
    QString dir;
    bool operator==(const SplitPath&) const = default;
};
SplitPath splitPath(const QString& path);
// "…/app/src" for a directory deeper than two levels.
QString shortDir(const QString& dir);

}  // namespace Conversation

}  // namespace varnu
