/*
 * Turns transcript events into display blocks, one event at a time. Tool calls, and results that
 * match no waiting call, gather in the open work block until another event closes it. A table from
 * tool id to pair and block index lets a late result complete its call in place, even after newer
 * blocks have followed. The batch function runs the same grouping over a whole list, and the tag
 * helpers read command echoes out of event text.
 */
#include "features/conversation/ConversationBlocks.h"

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

void Grouping::reserve(size_t events) {
    m_pairs.reserve(events / 2);
}

// Returns an index and not a reference, because m_blocks may reallocate as it grows. Blocks are
// only appended, so an index stays right.
size_t Grouping::appendTool(ToolPairPtr pair) {
    if (m_openWork) {
        m_blocks[*m_openWork].tools.push_back(std::move(pair));
        return *m_openWork;
    }
    ConversationBlock& work = m_blocks.emplace_back();
    work.kind = ConversationBlock::Kind::work;
    work.workId = pair->id;
    work.tools.push_back(std::move(pair));
    m_openWork = m_blocks.size() - 1;
    return *m_openWork;
}

std::optional<size_t> Grouping::add(const TranscriptEvent& e) {
    // The event is copied straight into the block (moved in, not assigned field by field).
    const auto append = [this](ConversationBlock::Kind kind, const TranscriptEvent& e) {
        m_blocks.push_back(ConversationBlock{kind, e, {}, {}, {}});
        return m_blocks.size() - 1;
    };
    if (e.kind == u"tool_call" && e.tool) {
        auto pair = std::make_shared<ToolPair>();
        pair->id = e.id;
        pair->call = e;
        // A later call with the same tool id takes the name over; the earlier stays running
        // (its block keeps it, and with it the id the key views).
        const QStringView key(pair->call->tool->id);
        // The key must view the pair's own copy of the id, not the caller's event, which may be
        // gone by the next lookup. The pair is passed by copy here because the table still needs
        // it.
        const size_t block = appendTool(pair);
        m_pairs.insert_or_assign(key, Placed{std::move(pair), block});
        return block;
    }
    if (e.kind == u"tool_result" && e.result) {
        const auto found = m_pairs.find(QStringView(e.result->toolUseId));
        // Only the first result fills a pair; a second one for the same id becomes a pair without
        // a call. With the call in block 2 and a user turn in block 3, its result returns 2 and
        // leaves the open block as it was.
        if (found != m_pairs.end() && !found->second.pair->result) {
            found->second.pair->result = e;
            return found->second.block;
        }
        auto pair = std::make_shared<ToolPair>();
        pair->id = e.id;
        pair->result = e;
        return appendTool(std::move(pair));
    }
    if (e.meta) {
        const std::optional<QString> name =
            tag(QStringLiteral("command-name"), e.text.value_or(QString()));
        // Hidden entries without a command name show nothing and leave the work block open, so the
        // tool run around them is not split.
        if (!name)
            return std::nullopt;
        m_openWork.reset();
        const size_t at = append(ConversationBlock::Kind::command, e);
        m_blocks[at].name = *name;
        return at;
    }
    // Closes the run before it is known whether the event shows: call, blank assistant text, call
    // gives two work blocks although the text adds none.
    m_openWork.reset();
    if (e.kind == u"image")
        return append(ConversationBlock::Kind::image, e);
    if (e.kind == u"notice")
        return append(ConversationBlock::Kind::notice, e);
    if (e.role == u"user")
        return append(ConversationBlock::Kind::user, e);
    if (e.role == u"assistant" && !isBlank(e.text.value_or(QString())))
        return append(ConversationBlock::Kind::prose, e);
    return std::nullopt;
}

std::vector<ConversationBlock> blocks(const std::vector<TranscriptEvent>& events) {
    Grouping grouping;
    grouping.reserve(events.size());
    for (const TranscriptEvent& e : events)
        grouping.add(e);
    return grouping.take();
}

// Looks at the final block only, so a running call in an earlier work block does not count once
// prose follows it.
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

// For name "a" and text "x<a> hi </a>", the opening tag is at 1, the rest starts at 4 and is cut
// before "</a>", giving "hi". An empty element gives an empty string, not nullopt.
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
    // The error text is used only when the stdout tag is absent; an empty stdout tag still wins.
    if (!c.output)
        c.output = tag(QStringLiteral("local-command-stderr"), text);
    if (!c.name && !c.output)
        return std::nullopt;
    c.args = tag(QStringLiteral("command-args"), text);
    // An empty name or argument list becomes none, while an empty output is kept, so a command
    // that printed nothing still has one.
    if (c.name && c.name->isEmpty())
        c.name.reset();
    if (c.args && c.args->isEmpty())
        c.args.reset();
    return c;
}

}  // namespace Conversation

}  // namespace varnu
