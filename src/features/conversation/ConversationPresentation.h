#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "design/Palette.h"
#include "features/conversation/ConversationBlocks.h"

namespace varnu {

// What the conversation views show, as plain values: gaps, labels, the look of notices,
// work blocks and tool details. The views only place and paint these.
namespace ConversationLook {

// Space above a block in the list, given the block before it (none for the first).
int gapAbove(ConversationBlock::Kind kind, std::optional<ConversationBlock::Kind> before);

// "Image · png · 12 KB".
QString imageLabel(const TranscriptEvent& event);

struct Notice {
    enum class Kind { nothing, commandChip, commandOutput, recap, compacted, apiError, plain };
    Kind kind = Kind::plain;
    QString text;  // chip text, output, recap body, error or plain line
};
Notice notice(const TranscriptEvent& event);

// A work block of three pairs or more folds under a header.
struct Work {
    bool header = false;
    QString summary;
    int failed = 0;
    bool running = false;
    struct Row {
        ToolPairPtr pair;
        bool ruled = false;  // beside the block's rule (the open form, the running call)
    };
    std::vector<Row> rows;
};
Work work(const std::vector<ToolPairPtr>& tools, bool live, bool open);

// The opened detail of a tool row: wells of text, a diff, and the truncation note.
struct Well {
    QString text;
    std::optional<Role> color;  // none: the normal text colour
    bool operator==(const Well&) const = default;
};
struct ToolDetail {
    std::vector<Well> before;  // the command line or the input list
    std::vector<QStringList> diff;
    std::optional<QString> diffPath;
    std::vector<Well> after;  // output and error output
    qint64 truncated = 0;
};
ToolDetail toolDetail(const ToolPair& pair);
// The row can open: it has a call or a result.
bool canOpen(const ToolPair& pair);
bool failed(const ToolPair& pair);

// Opacity of activity dot `index` (0 to 2) at animation phase `phase`.
double dotOpacity(double phase, int index);

}  // namespace ConversationLook

}  // namespace varnu
