#include "features/conversation/ConversationBlocks.h"

#include <unordered_map>

#include "platform/StringViewHash.h"

namespace varnu {

QString ConversationBlock::id() const {
    return kind == Kind::work ? QStringLiteral("w-") + workId : event.id;
}

namespace Conversation {

namespace {

bool isBlank(const QString& s) {
    for (const QChar c : s) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

}  // namespace

std::vector<ConversationBlock> blocks(const std::vector<TranscriptEvent>& events) {
    std::vector<ConversationBlock> out;
    std::optional<size_t> openWork;
    // Keyed by views into the events' tool ids, which outlive the map.
    std::unordered_map<QStringView, ToolPairPtr, StringViewHash> pairs;
    pairs.reserve(events.size() / 2);

    const auto appendTool = [&](ToolPairPtr pair) {
        if (openWork) {
            out[*openWork].tools.push_back(std::move(pair));
            return;
        }
        ConversationBlock work;
        work.kind = ConversationBlock::Kind::work;
        work.workId = pair->id;
        work.tools.push_back(std::move(pair));
        out.push_back(std::move(work));
        openWork = out.size() - 1;
    };
    const auto append = [&](ConversationBlock::Kind kind, const TranscriptEvent& e) {
        ConversationBlock b;
        b.kind = kind;
        b.event = e;
        out.push_back(std::move(b));
    };

    for (const TranscriptEvent& e : events) {
        if (e.kind == u"tool_call" && e.tool) {
            auto pair = std::make_shared<ToolPair>();
            pair->id = e.id;
            pair->call = e;
            pairs.insert_or_assign(QStringView(e.tool->id), pair);
            appendTool(std::move(pair));
            continue;
        }
        if (e.kind == u"tool_result" && e.result) {
            const auto found = pairs.find(QStringView(e.result->toolUseId));
            if (found != pairs.end() && !found->second->result) {
                found->second->result = e;
                continue;
            }
            auto pair = std::make_shared<ToolPair>();
            pair->id = e.id;
            pair->result = e;
            appendTool(std::move(pair));
            continue;
        }
        if (e.meta) {
            const QString text = e.text.value_or(QString());
            const std::optional<QString> name = tag(QStringLiteral("command-name"), text);
            if (!name)
                continue;
            openWork.reset();
            ConversationBlock b;
            b.kind = ConversationBlock::Kind::command;
            b.event = e;
            b.name = *name;
            out.push_back(std::move(b));
            continue;
        }
        openWork.reset();
        if (e.kind == u"image")
            append(ConversationBlock::Kind::image, e);
        else if (e.kind == u"notice")
            append(ConversationBlock::Kind::notice, e);
        else if (e.role == u"user")
            append(ConversationBlock::Kind::user, e);
        else if (e.role == u"assistant" && !isBlank(e.text.value_or(QString())))
            append(ConversationBlock::Kind::prose, e);
    }
    return out;
}

bool isWorking(const std::vector<ConversationBlock>& blocks) {
    if (blocks.empty())
        return false;
    const ConversationBlock& last = blocks.back();
    if (last.kind == ConversationBlock::Kind::user)
        return true;
    if (last.kind != ConversationBlock::Kind::work)
        return false;
    for (const ToolPairPtr& p : last.tools) {
        if (p->running())
            return true;
    }
    return false;
}

std::optional<QString> tag(const QString& name, const QString& text) {
    const QString open = QStringLiteral("<") + name + QStringLiteral(">");
    const qsizetype start = text.indexOf(open);
    if (start < 0)
        return std::nullopt;
    QStringView rest = QStringView(text).mid(start + open.size());
    const qsizetype end = rest.indexOf(QString(QStringLiteral("</") + name + QStringLiteral(">")));
    if (end >= 0)
        rest = rest.left(end);
    return rest.trimmed().toString();
}

std::optional<LocalCommand> localCommand(const QString& text) {
    LocalCommand c;
    c.name = tag(QStringLiteral("command-name"), text);
    c.output = tag(QStringLiteral("local-command-stdout"), text);
    if (!c.output)
        c.output = tag(QStringLiteral("local-command-stderr"), text);
    if (!c.name && !c.output)
        return std::nullopt;
    c.args = tag(QStringLiteral("command-args"), text);
    if (c.name && c.name->isEmpty())
        c.name.reset();
    if (c.args && c.args->isEmpty())
        c.args.reset();
    return c;
}

}  // namespace Conversation

}  // namespace varnu
