// How the list follows the model: the grouping kept from one change to the next, the rows made
// of its blocks (long texts cut short or in parts), and the pictures kept near the viewport.
#include <QHideEvent>
#include <algorithm>

#include "features/conversation/ConversationModel.h"
#include "features/conversation/LongText.h"
#include "features/conversation/ui/ConversationList.h"

namespace varnu {

namespace {

// Pictures are kept for the rows within this many viewport heights of the one on screen.
constexpr qreal kKeptScreens = 2;
// How many pictures beyond those may wait to be let go, so a short scroll frees nothing.
constexpr qsizetype kSlack = 8;

bool isText(const ConversationBlock& b) {
    return b.kind == ConversationBlock::Kind::prose || b.kind == ConversationBlock::Kind::user;
}

}  // namespace

void ConversationList::refresh() {
    if (!m_pinned)
        rememberAnchor();
    const std::vector<TranscriptEvent>& events = m_model.events();
    const size_t rowsBefore = m_blocks.size();
    // Only live events appended since the last call can be grouped on their own.
    const bool regroup =
        !m_grouping || m_groupedRewrites != m_model.rewrites() || events.size() < m_grouped;
    if (regroup) {
        m_grouping = std::make_unique<Conversation::Grouping>();
        m_grouping->reserve(events.size());
        m_grouped = 0;
        m_groupedRewrites = m_model.rewrites();
        m_blocks.clear();
        m_rowOf.clear();
        m_groupOf.clear();
        m_hidden.clear();
        m_heights.clear();
        m_measured.clear();
        m_rowIndex.clear();
    }
    const size_t groupsBefore = m_grouping->blocks().size();
    std::vector<size_t> changed;
    for (; m_grouped < events.size(); ++m_grouped) {
        const std::optional<size_t> at = m_grouping->add(events[m_grouped]);
        if (at && *at < groupsBefore)
            changed.push_back(*at);
    }
    // A work block that took a call or a late result is shown again from the grouping; its
    // height stays until it is laid out again.
    const std::vector<ConversationBlock>& groups = m_grouping->blocks();
    for (const size_t g : changed) {
        const size_t row = m_rowOf[g];
        m_blocks[row] = groups[g];
        m_measured[row] = 0;
    }
    appendRows(groupsBefore);
    // The row that was last is no longer the live one: it is laid out again when seen.
    if (!regroup && rowsBefore > 0 && m_blocks.size() > rowsBefore)
        m_measured[rowsBefore - 1] = 0;
    m_working = Conversation::isWorking(groups);
    const qint64 pin = m_model.pinRequest();
    if (pin != m_seenPin) {
        m_seenPin = pin;
        m_pinned = true;
    }
    relayout();
    if (regroup || m_blocks.size() != rowsBefore)
        Q_EMIT blocksChanged();
}

void ConversationList::appendRows(size_t from) {
    const size_t first = m_blocks.size();
    for (size_t g = from; g < m_grouping->blocks().size(); ++g)
        appendRowsOf(g);
    // Heights carry over by id from the pictures kept; the rest are estimates.
    const qreal width = columnWidth();
    m_heights.resize(m_blocks.size(), 0);
    m_measured.resize(m_blocks.size(), 0);
    for (size_t i = first; i < m_blocks.size(); ++i)
        takeKeptHeight(i, width);
    reindexRows(first);
}

void ConversationList::takeKeptHeight(size_t index, qreal width) {
    const auto cached = m_cache.constFind(m_blocks[index].id());
    const bool kept = cached != m_cache.constEnd() && cached->width == width &&
                      cached->signature == signatureOf(index);
    m_heights[index] = kept ? cached->picture->height : estimate(index);
    m_measured[index] = kept ? 1 : 0;
}

void ConversationList::appendRowsOf(size_t g) {
    const ConversationBlock& block = m_grouping->blocks()[g];
    m_rowOf.push_back(m_blocks.size());
    const QString text = block.event.text.value_or(QString());
    if (!isText(block) || text.size() <= Conversation::kTextCap) {
        m_blocks.push_back(block);
        m_groupOf.push_back(g);
        m_hidden.push_back(0);
        return;
    }
    // A long text: its beginning with "Show all", or once shown whole, its parts, each a row
    // of its own that is laid out only while on screen.
    if (!m_open.contains(BlockPicture::allKey(block.id()))) {
        Conversation::CappedText capped = Conversation::capText(text);
        ConversationBlock row = block;
        row.event.text = std::move(capped.shown);
        row.event.truncated = 0;
        m_blocks.push_back(std::move(row));
        m_groupOf.push_back(g);
        m_hidden.push_back(capped.hiddenLines);
        return;
    }
    std::vector<QString> parts = Conversation::splitText(text);
    for (size_t k = 0; k < parts.size(); ++k) {
        ConversationBlock row = block;
        row.event.text = std::move(parts[k]);
        if (k > 0) {
            row.event.id += QStringLiteral("\u001fpart-%1").arg(k);
            row.event.at.reset();
        }
        if (k + 1 < parts.size())
            row.event.truncated = 0;
        m_blocks.push_back(std::move(row));
        m_groupOf.push_back(g);
        m_hidden.push_back(0);
    }
}

void ConversationList::reindexRows(size_t from) {
    for (size_t i = from; i < m_blocks.size(); ++i)
        m_rowIndex.insert(m_blocks[i].id(), i);
}

std::optional<size_t> ConversationList::rowOf(const QString& id) const {
    const auto found = m_rowIndex.constFind(id);
    if (found == m_rowIndex.constEnd())
        return std::nullopt;
    return *found;
}

void ConversationList::showAll(size_t row) {
    const size_t g = m_groupOf[row];
    m_open.insert(BlockPicture::allKey(m_blocks[row].id()));
    if (!m_pinned)
        rememberAnchor();
    // The row is replaced by the text's parts; the rows after it move down.
    const auto cut = [row](auto& v) {
        auto tail = std::vector(std::make_move_iterator(v.begin() + qsizetype(row) + 1),
                                std::make_move_iterator(v.end()));
        v.resize(row);
        return tail;
    };
    std::vector<ConversationBlock> blocks = cut(m_blocks);
    std::vector<qreal> heights = cut(m_heights);
    std::vector<char> measured = cut(m_measured);
    std::vector<qsizetype> hidden = cut(m_hidden);
    std::vector<size_t> groupOf = cut(m_groupOf);
    m_rowOf.resize(g);
    appendRowsOf(g);
    for (size_t i = row; i < m_blocks.size(); ++i) {
        m_heights.push_back(0);
        m_heights.back() = estimate(i);
        m_measured.push_back(0);
    }
    for (size_t k = 0; k < blocks.size(); ++k) {
        m_blocks.push_back(std::move(blocks[k]));
        m_heights.push_back(heights[k]);
        m_measured.push_back(measured[k]);
        m_hidden.push_back(hidden[k]);
        m_groupOf.push_back(groupOf[k]);
    }
    m_rowOf.assign(m_grouping->blocks().size(), 0);
    for (size_t i = m_blocks.size(); i-- > 0;)
        m_rowOf[m_groupOf[i]] = i;
    m_rowIndex.clear();
    reindexRows(0);
    relayout();
    Q_EMIT blocksChanged();
}

void ConversationList::releaseFarPictures() {
    if (m_blocks.empty())
        return;
    const qreal screen = std::max(viewport()->height(), 1);
    const size_t first = indexAt(m_y - kKeptScreens * screen);
    const size_t last = indexAt(m_y + (1 + kKeptScreens) * screen);
    // Cheap while the pictures kept are few: only a long scroll leaves many behind.
    if (m_cache.size() <= qsizetype(last - first + 1) + kSlack)
        return;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        const std::optional<size_t> row = rowOf(it.key());
        it = row && *row >= first && *row <= last ? std::next(it) : m_cache.erase(it);
    }
}

void ConversationList::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    // A conversation not in view keeps its heights, not its pictures.
    m_cache.clear();
}

}  // namespace varnu
