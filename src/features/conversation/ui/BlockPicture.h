#pragma once

#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTextLayout>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "design/Palette.h"
#include "features/conversation/ConversationBlocks.h"

namespace varnu {

// One block of the conversation laid out for one width: shapes, text layouts, symbols and
// the places that take a click, relative to the block's top-left corner. Built only for
// blocks on screen and kept until the width, the content, the fold state or the theme
// changes. Text from the agent is laid out as plain text with format ranges: nothing in it
// is ever interpreted as markup.
struct BlockPicture {
    struct Box {
        QRectF rect;
        qreal radius = 0;
        std::optional<QColor> fill;
        std::optional<QColor> stroke;
        int strip = -1;  // the strip it scrolls with, if any
    };
    struct Text {
        QPointF at;
        std::shared_ptr<QTextLayout> layout;
        std::optional<QRectF> clip;  // code that never wraps is cut at its well's edge
        std::vector<std::pair<std::pair<int, int>, QUrl>> links;  // (start, length) -> target
        int strip = -1;
        bool selectable = false;  // a paragraph or a well's code: the person may select it
    };
    // A region whose content is wider than the column (a code well, a table): it keeps its
    // lines whole and scrolls sideways, each strip by its own offset, with a thin bar along
    // its foot while anything is out of sight.
    struct Strip {
        QRectF view;        // the part on screen
        qreal content = 0;  // the width of what it holds
        QColor thumb;
        qreal maxOffset() const { return std::max<qreal>(0, content - view.width()); }
        QRectF bar(qreal offset) const;  // the thumb at `offset`; empty when all fits
    };
    static constexpr qreal kStripBar = 4;
    struct Icon {
        QRectF box;
        QString symbol;
        QColor color;
        qreal rotation = 0;
    };
    struct Dots {
        QPointF at;  // centre of the leading dot
        bool compact = false;
        QColor color;
    };
    struct Hit {
        QRectF rect;
        QString action;  // "toggle:<key>"
    };

    qreal height = 0;
    std::vector<Box> boxes;
    std::vector<Text> texts;
    std::vector<Icon> icons;
    std::vector<Dots> dots;
    std::vector<Hit> hits;
    std::vector<Strip> strips;

    // Which work blocks and tool rows are open, by key.
    struct Folds {
        const QSet<QString>* open = nullptr;
        bool isOpen(const QString& key) const { return open && open->contains(key); }
    };

    // `hiddenLines`: the lines of the block's text left out after what it holds; the picture
    // ends with "Show all", which shows them.
    static BlockPicture build(const ConversationBlock& block, bool live, qreal width,
                              const Palette& palette, Folds folds, qsizetype hiddenLines = 0);
    // Placeholder lines of older events being fetched, as fractions of the width.
    static BlockPicture skeletonLines(const std::vector<double>& widths, qreal width,
                                      const Palette& palette, qreal opacity);

    // How far each strip is scrolled sideways, by index (missing ones are at 0).
    using Offsets = std::vector<qreal>;
    qreal offset(const Offsets* offsets, size_t strip) const;

    // A selected range of one text, washed with `color`.
    struct Selected {
        size_t text = 0;
        int start = 0;
        int end = 0;
        QColor color;
    };
    // Paints at the painter's origin; `phase` animates the activity dots.
    void paint(QPainter& painter, double phase, const Offsets* offsets = nullptr,
               const Selected* selected = nullptr) const;
    // The link or fold action under a point, if any.
    std::optional<QUrl> linkAt(QPointF point, const Offsets* offsets = nullptr) const;
    std::optional<QString> actionAt(QPointF point) const;
    // The strip under a point that has something out of sight, if any.
    std::optional<size_t> stripAt(QPointF point) const;

    // Keys of the fold state: a work block, and a tool row in one form of its block.
    static QString workKey(const QString& blockId);
    static QString rowKey(const QString& blockId, bool openForm, const QString& pairId);
    // The key of a long text shown whole.
    static QString allKey(const QString& blockId);
    static QString showAllText(qsizetype hiddenLines);
};

}  // namespace varnu
