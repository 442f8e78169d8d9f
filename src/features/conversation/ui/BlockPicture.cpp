/*
 * Lays out one conversation block as a flat picture: lists of texts, boxes, icons, dots, click
 * areas and sideways strips, plus a total height. BlockPicture::build picks a Builder method by
 * the block's kind, and that method calls smaller ones, down to text() and box(), which append to
 * the lists. The layout methods place things at the x and y they are given and mostly answer the
 * height they used, which the caller adds before placing the next piece. Boxes, texts and strips
 * are found again by their index in the lists, so the order of appending matters throughout.
 */
#include "features/conversation/ui/BlockPicture.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "design/MarkdownInline.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "features/conversation/ConversationPresentation.h"
#include "features/conversation/MarkdownLite.h"
#include "features/conversation/ToolLabels.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {

// Metrics of the conversation's views.
constexpr qreal kBubbleMinLead = 40;
constexpr qreal kBubblePadX = 14;
constexpr qreal kBubblePadY = 10;
constexpr qreal kIconColumn = 18;
constexpr qreal kRowSpacing = 8;
constexpr qreal kRowHeight = 22;
// Equal to kIconColumn + kRowSpacing (18 + 8 = 26), so an opened row's detail starts under the
// row's verb. Change the three together.
constexpr qreal kDetailInset = 26;
constexpr qreal kWorkInset = 9;
constexpr qreal kChipPadX = 10;
constexpr qreal kChipPadY = 3;
// Markers are set against the right edge of this column; the item's text starts at 18 + 8 = 26
// from the list's left edge.
constexpr qreal kListMarker = 18;

using Kind = ConversationBlock::Kind;
using Look = ConversationLook::Notice::Kind;

// Formats and links hold a start and a length counted in QChars of `text`. Anything that changes
// the text's length after they are made puts them out of place.
struct Styled {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    std::vector<std::pair<std::pair<int, int>, QUrl>> links;
};

// Appends to the picture it is given and keeps references to that picture and the palette, so both
// must outlive it. One Builder fills one picture from top to bottom.
class Builder {
public:
    Builder(BlockPicture& out, const Palette& palette) : m_out(out), m_pal(palette) {}

    // Inline Markdown as format ranges over plain text.
    Styled styled(const QString& source, const QFont& base) const {
        Styled s;
        // Runs are places in the source: their text is copied once, into the block's own.
        const ProseSpans found = MarkdownInline::spans(source);
        s.text.reserve(source.size());
        for (const ProseSpan& run : found.spans) {
            const QStringView runText = found.text(source, run);
            QTextCharFormat f;
            if (run.code) {
                // A shade smaller than the prose around it, as monospace runs wide.
                QFont mono = VarnuFont::monospace(TypeScale::footnote);
                // Scaled from the surrounding font, so code in a heading grows with the heading:
                // 15 points give 13.2. The base must be sized in points, as Qt reports -1 for a
                // font sized in pixels.
                mono.setPointSizeF(base.pointSizeF() * 0.88);
                f.setFont(mono);
                f.setBackground(m_pal.bgQuiet);
            } else if (run.strong) {
                // The prose's own font made heavier: its size is already in Qt's points.
                QFont bold = base;
                bold.setWeight(QFont::DemiBold);
                f.setFont(bold);
            }
            // Italic, strike-out and underline come after setFont(), which writes all the font's
            // properties and would reset them.
            if (run.emphasis)
                f.setFontItalic(true);
            if (run.strike)
                f.setFontStrikeOut(true);
            if (run.link >= 0) {
                f.setFontUnderline(true);
                f.setForeground(m_pal.accent);
                // The start is the length of the text so far, so the link and its format must be
                // recorded before the run is appended below.
                s.links.push_back({{int(s.text.size()), int(runText.size())}, found.url(run.link)});
            }
            // A run with nothing special gets no range; text() lays a base colour under the whole
            // string.
            if (f.propertyCount() > 0)
                s.formats.append({int(s.text.size()), int(runText.size()), f});
            s.text += runText;
        }
        return s;
    }

    // Lays out text at (x, y) within `width`; answers its height. `natural` receives the
    // widest line.
    qreal text(const Styled& s, const QFont& font, const QColor& color, qreal x, qreal y,
               qreal width, bool wrap = true, Qt::Alignment align = Qt::AlignLeft,
               qreal* natural = nullptr, std::optional<QRectF> clip = std::nullopt) {
        // A text layout takes only the line separator as a break; a newline would vanish and
        // join the lines either side of it (one character for another: ranges stay put).
        QString lines = s.text;
        lines.replace(u'\n', QChar::LineSeparator);
        auto layout = std::make_shared<QTextLayout>(lines, font);
        QTextOption option(align);
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        layout->setTextOption(option);
        QList<QTextLayout::FormatRange> formats = s.formats;
        QTextCharFormat base;
        base.setForeground(color);
        // The base colour goes first, so that a run's own range, such as a link's accent colour,
        // comes after it and wins.
        formats.prepend({0, int(s.text.size()), base});
        layout->setFormats(formats);
        // Without this, Qt drops most of the shaping at endLayout() and has to redo it when the
        // text is drawn.
        layout->setCacheEnabled(true);
        const QFontMetricsF fm(font);
        qreal h = 0;
        qreal widest = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // Unwrapped text is given room without end, unless it is aligned to the right
            // or centre of its width: it would land that far away.
            const bool unbounded = !wrap && (align & Qt::AlignHorizontal_Mask) == Qt::AlignLeft;
            line.setLineWidth(unbounded ? 1e6 : std::max<qreal>(width, 1));
            line.setPosition(QPointF(0, h));
            // A line is never lower than the font's own height, so one made up of smaller inline
            // code keeps the spacing of its neighbours.
            h += std::max(line.height(), fm.height());
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        // Empty text still takes one line. The height is assigned, not added, so the result is the
        // same whether or not the loop produced a line.
        if (s.text.isEmpty())
            h = fm.height();
        if (natural)
            *natural = widest;
        // The text starts outside any strip (-1); strip() may give it an index later. The
        // selectable flag is copied as it stands now, so callers set it before the call and clear
        // it after.
        m_out.texts.push_back({QPointF(x, y), layout, clip, s.links, -1, m_selectable});
        return h;
    }

    // Takes the string literally, so Markdown marks in it stay visible, and passes on no clip.
    qreal plain(const QString& t, const QFont& font, const QColor& color, qreal x, qreal y,
                qreal width, bool wrap = true, Qt::Alignment align = Qt::AlignLeft,
                qreal* natural = nullptr) {
        return text(Styled{t, {}, {}}, font, color, x, y, width, wrap, align, natural);
    }

    // The width the text would take without wrapping, as its widest line; 0 for empty text.
    // Callers usually add 1, so that rounding does not wrap or cut a text laid out at exactly this
    // width.
    qreal naturalWidth(const QString& t, const QFont& font) const {
        qreal widest = 0;
        for (const QString& line : t.split(u'\n'))
            widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(line));
        return widest;
    }

    void box(QRectF r, qreal radius, std::optional<QColor> fill, std::optional<QColor> stroke) {
        m_out.boxes.push_back({r, radius, fill, stroke});
    }

    // A raw text well: optional label row, unwrapped code clipped to the well.
    qreal well(const QString& lang, const QString& code, std::optional<QColor> color, qreal x,
               qreal y, qreal width) {
        // The background is appended before its size is known, which keeps it ahead of the label's
        // hairline in the list. It is remembered by index because a reference would dangle once
        // the vector grows.
        const size_t boxIndex = m_out.boxes.size();
        box({}, Radius::control, m_pal.bgQuiet, m_pal.hairline);
        qreal h = 0;
        if (!lang.isEmpty()) {
            const qreal label =
                plain(lang, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                      m_pal.textFaint, x + Spacing::l, y + 4, width - 2 * Spacing::l, false);
            // Four above the label and four below. A label 14 high gives h = 22, with the hairline
            // in its last unit, from 21 to 22.
            h = label + 8;
            box({x, y + h - 1, width, 1}, 0, m_pal.hairline, std::nullopt);
        }
        const QRectF clip(x + 1, y + h, width - 2, 1e6);
        // Taken after the label is appended, so the label is left out of the strip and stays put
        // while the code scrolls.
        const size_t bodyText = m_out.texts.size();
        const qreal top = h;
        qreal natural = 0;
        m_selectable = true;
        const qreal body = text(Styled{code, {}, {}}, VarnuFont::monospace(TypeScale::footnote),
                                color.value_or(m_pal.text), x + Spacing::l, y + h + Spacing::l,
                                width - 2 * Spacing::l, false, Qt::AlignLeft, &natural, clip);
        m_selectable = false;
        h += body + 2 * Spacing::l;
        // The height is known now, so the open-ended clip becomes the well's own. This relies on
        // the body being the last text appended.
        m_out.texts.back().clip = QRectF(x + 1, y, width - 2, h);
        m_out.boxes[boxIndex].rect = QRectF(x, y, width, h);
        // The view starts 1 in from the well's edge and the text Spacing::l in, so the content is
        // Spacing::l - 1 on the left, the text, and Spacing::l on the right. Passing the current
        // box count as the first box means that no box scrolls.
        strip(QRectF(x + 1, y + top, width - 2, h - top), natural + 2 * Spacing::l - 1, bodyText,
              m_out.boxes.size());
        return h;
    }

    // Texts and boxes from the given indices on scroll sideways together in `view` when
    // `content` is wider than it.
    void strip(const QRectF& view, qreal content, size_t textFrom, size_t boxFrom) {
        // Half a unit of overflow is let go as rounding: in a view 300 wide, content of 300.4
        // stays still and 300.6 scrolls. diff() and table() use the same limit to decide whether
        // to leave room for the bar, so the three must agree.
        if (content <= view.width() + 0.5)
            return;
        const int index = int(m_out.strips.size());
        QColor thumb = m_pal.textFaint;
        thumb.setAlphaF(0.7f);
        m_out.strips.push_back({view, std::ceil(content), thumb});
        // Takes everything from the given index to the end of the list, so it must run before
        // anything that should not scroll is appended.
        for (size_t k = textFrom; k < m_out.texts.size(); ++k)
            m_out.texts[k].strip = index;
        for (size_t k = boxFrom; k < m_out.boxes.size(); ++k)
            m_out.boxes[k].strip = index;
    }

    qreal markdown(const QString& source, const QFont& font, qreal x, qreal y, qreal width,
                   bool compact, qreal* natural = nullptr) {
        using BK = MarkdownLite::Block::Kind;
        // Blocks are stacked with h as the running height. Each case adds its own height to h and
        // leaves its width in `w`; the widest is answered through `natural`, which user() needs to
        // shrink its bubble. `compact` changes the gap between blocks and nothing else.
        qreal h = 0;
        qreal widest = 0;
        bool first = true;
        for (const MarkdownLite::Block& b : MarkdownLite::blocks(source)) {
            if (!first)
                h += compact ? 4 : 12;
            first = false;
            const qreal top = y + h;
            qreal w = 0;
            switch (b.kind) {
                case BK::para:
                    m_selectable = true;
                    h += text(styled(b.text, font), font, m_pal.text, x, top, width, true,
                              Qt::AlignLeft, &w);
                    m_selectable = false;
                    break;
                case BK::heading: {
                    const qreal points = b.level == 1 ? 17 : b.level == 2 ? 15 : 14;
                    const QFont hf = VarnuFont::font(VarnuFont::Face::SemiBold, points);
                    // The 4 above the heading appears twice, in the answer and in the y passed on;
                    // the two must match or the next block would overlap or drift.
                    h += 4 + text(styled(b.text, hf), hf, m_pal.text, x, top + 4, width, true,
                                  Qt::AlignLeft, &w);
                    break;
                }
                case BK::list: {
                    qreal ih = 0;
                    for (int i = 0; i < b.items.size(); ++i) {
                        if (i > 0)
                            ih += 4;
                        // Ordered items are numbered by their place in the list, starting at 1.
                        const QString marker =
                            b.ordered ? QString::number(i + 1) + u'.' : QStringLiteral("\u2022");
                        // The marker's height is not counted; the item's text beside it sets the
                        // height of the row. Being right-aligned, the marker is laid out within
                        // kListMarker and not on an endless line.
                        plain(marker, font, m_pal.textMid, x, top + ih, kListMarker, false,
                              Qt::AlignRight);
                        qreal iw = 0;
                        ih += text(styled(b.items[i], font), font, m_pal.text,
                                   x + kListMarker + kRowSpacing, top + ih,
                                   width - kListMarker - kRowSpacing, true, Qt::AlignLeft, &iw);
                        // The item's width includes the marker column and the gap, so that a
                        // bubble sized from it has room for both.
                        w = std::max(w, iw + kListMarker + kRowSpacing);
                    }
                    h += ih;
                    break;
                }
                case BK::quote: {
                    const qreal qh = text(styled(b.text, font), font, m_pal.textMid, x + 14, top,
                                          width - 14, true, Qt::AlignLeft, &w);
                    // Appended after the text because the bar is as tall as the quote turned out
                    // to be.
                    box({x, top, 2, qh}, 0, m_pal.border, std::nullopt);
                    w += 14;
                    h += qh;
                    break;
                }
                case BK::table:
                    // Four above and four below the table. table() counts on the upper four, as
                    // its clip and its strip start at y - 4.
                    h += 8 + table(b, x, top + 4, width, &w);
                    break;
                case BK::code:
                    // A code well takes all the width it is given, so a user bubble that holds one
                    // is as wide as a bubble can be.
                    w = width;
                    h += well(b.lang, b.text, std::nullopt, x, top, width);
                    break;
                case BK::rule:
                    box({x, top + 4, width, 1}, 0, m_pal.hairline, std::nullopt);
                    w = width;
                    // Four above, one for the line and four below.
                    h += 9;
                    break;
            }
            widest = std::max(widest, w);
        }
        if (natural)
            *natural = widest;
        return h;
    }

    // Measures each cell first, then places the rows, since a column is as wide as its widest
    // cell. Cells do not wrap; a table wider than `width` scrolls sideways instead. `natural` is
    // written without a check, so it must point somewhere.
    qreal table(const MarkdownLite::Block& b, qreal x, qreal y, qreal width, qreal* natural) {
        const QFont headFont = VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body);
        const QFont cellFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
        // Rows may be longer or shorter than the head. The longest decides the number of columns,
        // which keeps every index into `widths` in range.
        qsizetype columns = b.head.size();
        for (const QStringList& row : b.rows)
            columns = std::max(columns, row.size());
        std::vector<qreal> widths(size_t(columns), 0);
        const auto measure = [&](const QStringList& row, const QFont& f) {
            for (qsizetype c = 0; c < row.size(); ++c)
                widths[size_t(c)] =
                    std::max(widths[size_t(c)], naturalWidth(styled(row[c], f).text, f) + 1);
        };
        measure(b.head, headFont);
        for (const QStringList& row : b.rows)
            measure(row, cellFont);
        const QRectF clip(x, y - 4, width, 1e6);
        const size_t firstText = m_out.texts.size();
        const size_t firstBox = m_out.boxes.size();
        qreal h = 0;
        const auto place = [&](const QStringList& row, const QFont& f, const QColor& c) {
            qreal cx = x;
            // Starts at one line's height, so a row without cells still takes up space. A row that
            // is short of cells leaves its last columns blank.
            qreal rh = QFontMetricsF(f).height();
            for (qsizetype col = 0; col < row.size(); ++col) {
                rh = std::max(rh, text(styled(row[col], f), f, c, cx, y + h, widths[size_t(col)],
                                       false, Qt::AlignLeft, nullptr, clip));
                cx += widths[size_t(col)] + Spacing::xl;
            }
            h += rh;
        };
        place(b.head, headFont, m_pal.text);
        qreal total = 0;
        for (const qreal w : widths)
            total += w + Spacing::xl;
        // The loop added a gap after each column, and the last one has none: widths of 80 and 50
        // give 130 plus one gap. The floor of 0 covers a table without columns, where the sum
        // would be negative.
        total = std::max<qreal>(0, total - Spacing::xl);
        box({x, y + h + 2, total, 1}, 0, m_pal.hairline, std::nullopt);
        // Two above the line under the head, one for the line and two below.
        h += 5;
        for (const QStringList& row : b.rows) {
            place(row, cellFont, m_pal.textMid);
            h += 4;
        }
        if (total > width + 0.5) {
            // Room for the sideways bar under the last row.
            h += BlockPicture::kStripBar + 6;
            // The first text and first box of the table are passed, so the line under the head
            // scrolls along with the cells. The view reaches up to y - 4 to match the clip.
            strip(QRectF(x, y - 4, width, h + 4), total, firstText, firstBox);
        }
        *natural = std::min(total, width);
        return h;
    }

    // A capsule tag; answers its size. `trailing` places it at the right edge.
    QSizeF chip(const QString& t, const QString& symbol, bool mono, qreal x, qreal y, qreal width,
                bool trailing) {
        const QFont f = mono ? VarnuFont::monospace(TypeScale::caption)
                             : VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
        const qreal icon = symbol.isEmpty() ? 0 : Symbols::boxSide(10) + 4;
        const qreal maxText = std::max<qreal>(10, width - 2 * kChipPadX - icon);
        // The tag hugs its text until the room runs out. A longer text wraps within maxText, as
        // plain() wraps by default, and the tag grows taller.
        const qreal tw = std::min(naturalWidth(t, f) + 1, maxText);
        const qreal cw = tw + icon + 2 * kChipPadX;
        const qreal left = trailing ? x + width - cw : x;
        const qreal th = plain(t, f, m_pal.textMid, left + kChipPadX + icon, y + kChipPadY, tw);
        const qreal ch = th + 2 * kChipPadY;
        if (!symbol.isEmpty())
            m_out.icons.push_back({QRectF(left + kChipPadX, y + (ch - Symbols::boxSide(10)) / 2,
                                          Symbols::boxSide(10), Symbols::boxSide(10)),
                                   symbol, m_pal.textMid, 0});
        // Moved in by half a unit so that a stroke one unit wide lies within the tag's edges. The
        // radius is half the box's height, which makes the ends round: a tag 21 high gives a box
        // of 20 and a radius of 10.
        box({left + 0.5, y + 0.5, cw - 1, ch - 1}, (ch - 1) / 2, std::nullopt, m_pal.hairline);
        return {cw, ch};
    }

    // "Show all" under a long text cut short: a line that takes a click and the keyboard.
    qreal showAll(const QString& blockId, qsizetype hiddenLines, qreal y, qreal width) {
        const QFont f = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
        const QString label = BlockPicture::showAllText(hiddenLines);
        const qreal w = std::min(naturalWidth(label, f) + 1, width);
        const qreal h = plain(label, f, m_pal.accent, 0, y, w, false);
        m_out.hits.push_back(
            {QRectF(0, y, w, h), QStringLiteral("toggle:") + BlockPicture::allKey(blockId)});
        // build() has already put y Spacing::m below the block, and that gap is counted here. The
        // two must change together.
        return Spacing::m + h;
    }

    qreal truncatedNote(qint64 bytes, qreal x, qreal y, qreal width) {
        return plain(Conversation::formatBytes(bytes) + QStringLiteral(" not shown."),
                     VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption), m_pal.textFaint,
                     x, y, width);
    }

    // `right` is the outer edge and `centreY` the middle. It answers nothing, so callers take its
    // width and a gap off their own right edge.
    void chevron(qreal right, qreal centreY, bool open) {
        const qreal side = Symbols::boxSide(10);
        m_out.icons.push_back({QRectF(right - side, centreY - side / 2, side, side),
                               QStringLiteral("chevron.right"), m_pal.textFaint,
                               open ? 90.0 : 0.0});
    }

    qreal toolRow(const QString& blockId, bool openForm, const ToolPair& pair, qreal x, qreal y,
                  qreal width, BlockPicture::Folds folds) {
        const Conversation::Label label = Conversation::describe(pair);
        const bool isFailed = ConversationLook::failed(pair);
        const bool openable = ConversationLook::canOpen(pair);
        // The key depends on whether the work block is open, so the same tool row keeps separate
        // fold states in the block's two forms.
        const QString key = BlockPicture::rowKey(blockId, openForm, pair.id);
        // A row that cannot open stays closed even if the folds hold its key as open.
        const bool open = openable && folds.isOpen(key);
        const qreal mid = y + kRowHeight / 2;
        const qreal iconSide = Symbols::boxSide(12);
        m_out.icons.push_back(
            {QRectF(x + (kIconColumn - iconSide) / 2, mid - iconSide / 2, iconSide, iconSide),
             label.symbol, isFailed ? m_pal.danger : m_pal.textDim, 0});
        qreal cx = x + kIconColumn + kRowSpacing;
        // Trailing items first, so the middle knows its room.
        qreal right = x + width;
        if (openable) {
            chevron(right, mid, open);
            right -= Symbols::boxSide(10) + kRowSpacing;
        }
        if (pair.running()) {
            // The dots are centred 13 in from the current right edge and are given 15 in all, plus
            // the usual gap.
            m_out.dots.push_back({QPointF(right - 13, mid), true, m_pal.textDim});
            right -= 15 + kRowSpacing;
        }
        const QFont small = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
        if (isFailed) {
            const qreal fw = naturalWidth(QStringLiteral("failed"), small) + 1;
            plain(QStringLiteral("failed"), small, m_pal.danger, right - fw,
                  mid - QFontMetricsF(small).height() / 2, fw, false);
            right -= fw + kRowSpacing;
        }
        const QFont verbFont = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
        const QFont mono = VarnuFont::monospace(TypeScale::caption);
        // Puts one piece of text at cx and moves cx past it, so the order of the calls is the
        // order on the row. Newlines become spaces to keep the row on one line, and the middle is
        // cut out to keep both ends of a path. With no text, or room of 4 or less, nothing is
        // placed and cx stays where it is.
        const auto place = [&](const QString& t, const QFont& f, const QColor& c, qreal maxWidth) {
            if (maxWidth <= 4 || t.isEmpty())
                return;
            const QFontMetricsF fm(f);
            const QString shown =
                fm.elidedText(QString(t).replace(u'\n', u' '), Qt::ElideMiddle, maxWidth);
            const qreal w = fm.horizontalAdvance(shown) + 1;
            plain(shown, f, c, cx, mid - fm.height() / 2, w + 2, false);
            cx += w + kRowSpacing;
        };
        place(label.verb, verbFont, m_pal.textMid, right - cx);
        // The counts are measured before the target and the detail are placed, though they are
        // drawn after them, so that a long target is shortened and the counts are not pushed off
        // the row.
        std::optional<Conversation::DiffStat> counts;
        if (pair.result && pair.result->result && !pair.result->result->patch.empty())
            counts = Conversation::diffstat(pair.result->result->patch);
        QString addText;
        QString delText;
        qreal countsWidth = 0;
        if (counts) {
            addText = u'+' + QString::number(counts->add);
            delText = QStringLiteral("\u2212") + QString::number(counts->del);
            // This is what the two place() calls below add to cx: each moves it by the text's
            // width + 1 + kRowSpacing. Texts of 14 and 21 give 14 + 21 + 16 + 2 = 53, the same as
            // 23 + 30.
            countsWidth =
                naturalWidth(addText, mono) + naturalWidth(delText, mono) + 2 * kRowSpacing + 2;
        }
        const qreal room = right - cx - countsWidth - kRowSpacing;
        place(label.target, label.mono ? mono : verbFont, m_pal.text, room);
        if (label.detail)
            place(*label.detail, mono, m_pal.textFaint, right - cx - countsWidth - kRowSpacing);
        if (counts) {
            // The limit of 200 is just generous; the room for the counts was set aside above.
            place(addText, mono, m_pal.success, 200);
            place(delText, mono, m_pal.danger, 200);
        }
        // The click area is the header row alone, so clicks in an opened detail do not fold it.
        if (openable)
            m_out.hits.push_back(
                {QRectF(x, y, width, kRowHeight), QStringLiteral("toggle:") + key});
        qreal h = kRowHeight;
        if (open)
            h += Spacing::xxs +
                 toolDetail(pair, x + kDetailInset, y + h + Spacing::xxs, width - kDetailInset) + 4;
        return h;
    }

    qreal toolDetail(const ToolPair& pair, qreal x, qreal y, qreal width) {
        const ConversationLook::ToolDetail d = ConversationLook::toolDetail(pair);
        qreal h = 0;
        // Adds space between parts but none before the first, so whichever part comes first sits
        // at the top.
        const auto gap = [&] {
            if (h > 0)
                h += 4;
        };
        // No role stays no colour, and well() then falls back to the palette's text colour.
        const auto color = [&](const std::optional<Role>& r) -> std::optional<QColor> {
            return r ? std::optional(m_pal.color(*r)) : std::nullopt;
        };
        for (const ConversationLook::Well& w : d.before) {
            gap();
            h += well({}, w.text, color(w.color), x, y + h, width);
        }
        if (!d.diff.empty()) {
            gap();
            h += diff(d.diff, d.diffPath, x, y + h, width);
        }
        for (const ConversationLook::Well& w : d.after) {
            gap();
            h += well({}, w.text, color(w.color), x, y + h, width);
        }
        if (d.truncated >= 1) {
            gap();
            h += truncatedNote(d.truncated, x, y + h, width);
        }
        return h;
    }

    qreal diff(const std::vector<QStringList>& hunks, const std::optional<QString>& path, qreal x,
               qreal y, qreal width) {
        const size_t boxIndex = m_out.boxes.size();
        // Filled in at the end like the background in well(), once the path row, the lines and the
        // room for the bar are all counted.
        box({}, Radius::control, m_pal.bgQuiet, m_pal.hairline);
        qreal h = 0;
        if (path) {
            h += 6 +
                 plain(*path, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                       m_pal.textDim, x + Spacing::l, y + 6, width - 2 * Spacing::l) +
                 6;
            box({x, y + h - 1, width, 1}, 0, m_pal.hairline, std::nullopt);
        }
        h += 4;
        const QFont mono = VarnuFont::monospace(TypeScale::footnote);
        const QRectF clip(x + 1, y, width - 2, 1e6);
        // Both marks are taken below the path row: the path stays still and the strip's view
        // starts under it.
        const size_t firstLine = m_out.texts.size();
        const qreal top = h;
        qreal widest = 0;
        for (size_t k = 0; k < hunks.size(); ++k) {
            if (k > 0) {
                box({x, y + h, width, 1}, 0, m_pal.hairline, std::nullopt);
                h += 1;
            }
            for (const QString& line : hunks[k]) {
                // Each line takes exactly one font height. Lines do not wrap, so the wash behind a
                // line and its text stay level without using the height that text() answers.
                const qreal lh = QFontMetricsF(mono).height();
                // Transparent stands for no wash: context lines get no box. The sign that picks
                // the colour stays part of the text shown.
                QColor wash = Qt::transparent;
                if (line.startsWith(u'+'))
                    wash = m_pal.success;
                else if (line.startsWith(u'-'))
                    wash = m_pal.danger;
                if (wash != Qt::transparent) {
                    wash.setAlphaF(0.14f);
                    box({x + 1, y + h, width - 2, lh}, 0, wash, std::nullopt);
                }
                qreal natural = 0;
                text(Styled{line.isEmpty() ? QStringLiteral(" ") : line, {}, {}}, mono, m_pal.text,
                     x + Spacing::l, y + h, width, false, Qt::AlignLeft, &natural, clip);
                // The widest line of all the hunks, as they scroll together as one strip.
                widest = std::max(widest, natural);
                h += lh;
            }
        }
        h += 4;
        // A line wider than the well leaves room for the sideways bar.
        if (widest + 2 * Spacing::l - 1 > width - 2 + 0.5)
            h += BlockPicture::kStripBar + 6;
        // Set after the room for the sideways bar has been added, so that the bar lies inside the
        // background.
        m_out.boxes[boxIndex].rect = QRectF(x, y, width, h);
        // Only the lines scroll; their add/remove washes stay the well's width.
        const size_t washes = m_out.boxes.size();
        strip(QRectF(x + 1, y + top, width - 2, h - top), widest + 2 * Spacing::l - 1, firstLine,
              washes);
        return h;
    }

    qreal workBlock(const ConversationBlock& b, bool live, qreal width, BlockPicture::Folds folds) {
        const bool open = folds.isOpen(BlockPicture::workKey(b.id()));
        const ConversationLook::Work look = ConversationLook::work(b.tools, live, open);
        qreal h = 0;
        if (look.header) {
            const qreal mid = kRowHeight / 2;
            // The header is laid out like a tool row: icon on the left, then chevron and dots
            // inward from the right, and the summary in what is left between them.
            const qreal side = Symbols::boxSide(12);
            m_out.icons.push_back({QRectF((kIconColumn - side) / 2, mid - side / 2, side, side),
                                   QStringLiteral("square.3.layers.3d"), m_pal.textDim, 0});
            qreal right = width;
            chevron(right, mid, open);
            right -= Symbols::boxSide(10) + kRowSpacing;
            if (look.running) {
                m_out.dots.push_back({QPointF(right - 13, mid), true, m_pal.textDim});
                right -= 15 + kRowSpacing;
            }
            const QFont f = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body);
            const QFontMetricsF fm(f);
            qreal sw = 0;
            const qreal x = kIconColumn + kRowSpacing;
            const QString summary =
                fm.elidedText(look.summary, Qt::ElideRight, std::max<qreal>(right - x, 10));
            // `sw` receives the width of the shortened summary, so the failure count follows right
            // after it: a summary 120 wide puts the count at 26 + 120 + 8 = 154.
            plain(summary, f, m_pal.textMid, x, mid - fm.height() / 2, right - x, false,
                  Qt::AlignLeft, &sw);
            if (look.failed > 0) {
                const QFont ff = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
                plain(QStringLiteral("\u00B7 %1 failed").arg(look.failed), ff, m_pal.danger,
                      x + sw + kRowSpacing, mid - QFontMetricsF(ff).height() / 2, 120, false);
            }
            m_out.hits.push_back({QRectF(0, 0, width, kRowHeight),
                                  QStringLiteral("toggle:") + BlockPicture::workKey(b.id())});
            h = kRowHeight;
        }
        // -1 means that no row is ruled. A real position is 0 or more, so the two cannot be
        // confused.
        qreal ruleTop = -1;
        qreal ruleBottom = -1;
        for (const ConversationLook::Work::Row& row : look.rows) {
            if (h > 0)
                h += Spacing::xxs;
            // Ruled rows start to the right of the vertical line: its inset, its width of 1 and
            // then Spacing::l.
            const qreal inset = row.ruled ? kWorkInset + 1 + Spacing::l : 0;
            if (row.ruled && ruleTop < 0)
                ruleTop = h;
            // `open` goes in as the form of the block and becomes part of the row's fold key. The
            // height answered includes an opened detail, so the line beside the rows covers that
            // too.
            h += toolRow(b.id(), open, *row.pair, inset, h, width - inset, folds);
            if (row.ruled)
                ruleBottom = h;
        }
        // Drawn after the rows because its end is the bottom of the last ruled row. It runs
        // unbroken from the first one, gaps included.
        if (ruleTop >= 0)
            box({kWorkInset, ruleTop, 1, ruleBottom - ruleTop}, 0, m_pal.hairline, std::nullopt);
        return h;
    }

    qreal user(const TranscriptEvent& ev, qreal width) {
        qreal h = 0;
        const QString time = Conversation::formatTime(ev.at);
        const QFont small = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
        if (!time.isEmpty())
            h += plain(time, small, m_pal.textFaint, 0, 0, width, false, Qt::AlignRight) + 4;
        const QFont font = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline);
        // At a width of 400 this is 400 - 40 - 28 = 332. The floor of 20 keeps the layout workable
        // in a very narrow view.
        const qreal maxInner = std::max<qreal>(20, width - kBubbleMinLead - 2 * kBubblePadX);
        // Lay out at the widest, then move everything to hug the text at the trailing edge.
        const size_t firstText = m_out.texts.size();
        const size_t firstBox = m_out.boxes.size();
        const size_t firstStrip = m_out.strips.size();
        qreal natural = 0;
        const qreal inner = markdown(ev.text.value_or(QString()), font, 0, h + kBubblePadY,
                                     maxInner, true, &natural);
        // Rounded up with 1 to spare, as the text was wrapped at maxInner and is not laid out
        // again. In a view 400 wide, a natural width of 100.4 gives 102 + 28 = 130 for the bubble,
        // left = 270, and text that starts at 284.
        const qreal bubbleW = std::min(maxInner, std::ceil(natural) + 1) + 2 * kBubblePadX;
        const qreal left = width - bubbleW;
        // Texts, clips, strips and boxes all carry absolute positions, so each must move by the
        // same amount. These are the lists markdown() appends to; if it came to add icons or click
        // areas, they would need moving here as well.
        for (size_t k = firstText; k < m_out.texts.size(); ++k) {
            m_out.texts[k].at.rx() += left + kBubblePadX;
            if (m_out.texts[k].clip)
                m_out.texts[k].clip->translate(left + kBubblePadX, 0);
        }
        for (size_t k = firstStrip; k < m_out.strips.size(); ++k)
            m_out.strips[k].view.translate(left + kBubblePadX, 0);
        for (size_t k = firstBox; k < m_out.boxes.size(); ++k)
            m_out.boxes[k].rect.translate(left + kBubblePadX, 0);
        const qreal bh = std::max<qreal>(inner, 0) + 2 * kBubblePadY;
        // Inserted ahead of the boxes inside it, as its size was not known when they were
        // appended. This shifts their indices, so it has to come after the loops above, which
        // count from firstBox.
        m_out.boxes.insert(m_out.boxes.begin() + qsizetype(firstBox),
                           BlockPicture::Box{QRectF(left + 0.5, h + 0.5, bubbleW - 1, bh - 1),
                                             Radius::card, m_pal.bgQuiet, m_pal.hairline});
        return h + bh;
    }

    qreal notice(const TranscriptEvent& ev, qreal width) {
        const ConversationLook::Notice n = ConversationLook::notice(ev);
        const QFont f12 = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote);
        switch (n.kind) {
            case Look::nothing:
                return 0;
            case Look::commandChip:
                return chip(n.text, {}, true, 0, 0, width, true).height();
            case Look::commandOutput:
                return plain(n.text, f12, m_pal.textDim, 0, 0, width, true, Qt::AlignRight);
            case Look::recap: {
                QFont label = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
                label.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
                // Ten above and below and fourteen at each side, hence width - 28. The outline
                // follows last, when the height is known.
                qreal h =
                    10 + plain(QStringLiteral("RECAP"), label, m_pal.textDim, 14, 10, width - 28);
                h += 4 + plain(n.text, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                               m_pal.textMid, 14, h + 4, width - 28);
                h += 10;
                box({0.5, 0.5, width - 1, h - 1}, 8, std::nullopt, m_pal.hairline);
                return h;
            }
            case Look::compacted: {
                const QFont f = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
                // The text is centred with a line on either side, 8 away from it. With a width of
                // 400 and a text of 100, the text starts at 150 and the lines run from 0 to 142
                // and from 258 to 400. If the text leaves no room, the lines shrink to nothing.
                const qreal tw = naturalWidth(n.text, f) + 1;
                const qreal th = plain(n.text, f, m_pal.textDim, (width - tw) / 2, 0, tw, false);
                box({0, th / 2, std::max<qreal>(0, (width - tw) / 2 - 8), 1}, 0, m_pal.hairline,
                    std::nullopt);
                box({(width + tw) / 2 + 8, th / 2, std::max<qreal>(0, (width - tw) / 2 - 8), 1}, 0,
                    m_pal.hairline, std::nullopt);
                return th;
            }
            case Look::apiError: {
                const qreal side = Symbols::boxSide(11);
                const qreal th = plain(n.text, f12, m_pal.warning, side + 4, 0, width - side - 4);
                // Centred on the first line of the message and not on its whole height, so the
                // icon stays at the top when the text wraps.
                m_out.icons.push_back(
                    {QRectF(0, (QFontMetricsF(f12).height() - side) / 2, side, side),
                     QStringLiteral("exclamationmark.triangle"), m_pal.warning, 0});
                return th;
            }
            case Look::plain:
                return plain(n.text, f12, m_pal.textDim, 0, 0, width, true, Qt::AlignHCenter);
        }
        return 0;
    }

private:
    BlockPicture& m_out;
    const Palette& m_pal;
    bool m_selectable = false;  // the texts laid out now may be selected
};

}  // namespace

// The prefixes "w|", "a|" and "r|" keep the fold states of one block apart: its work group, its
// long text and its tool rows. Hits carry the same key after "toggle:".
QString BlockPicture::workKey(const QString& blockId) {
    return QStringLiteral("w|") + blockId;
}

QString BlockPicture::allKey(const QString& blockId) {
    return QStringLiteral("a|") + blockId;
}

QString BlockPicture::showAllText(qsizetype hiddenLines) {
    return hiddenLines == 1 ? QStringLiteral("Show all (1 more line)")
                            : QStringLiteral("Show all (%1 more lines)").arg(hiddenLines);
}

// For block "b1" and pair "t7" this gives "r|b1|o|t7" in the open form and "r|b1|c|t7" in the
// closed one.
QString BlockPicture::rowKey(const QString& blockId, bool openForm, const QString& pairId) {
    return QStringLiteral("r|") + blockId +
           (openForm ? QStringLiteral("|o|") : QStringLiteral("|c|")) + pairId;
}

BlockPicture BlockPicture::build(const ConversationBlock& block, bool live, qreal width,
                                 const Palette& palette, Folds folds, qsizetype hiddenLines) {
    BlockPicture p;
    Builder b(p, palette);
    const TranscriptEvent& ev = block.event;
    switch (block.kind) {
        case Kind::user:
            p.height = b.user(ev, width);
            break;
        case Kind::prose: {
            p.height = b.markdown(ev.text.value_or(QString()),
                                  VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline), 0,
                                  0, width, false);
            // The note about bytes left out belongs to the prose and is added before "Show all",
            // which comes last under a block of any kind.
            if (ev.truncated >= 1)
                p.height += 4 + b.truncatedNote(ev.truncated, 0, p.height + 4, width);
            break;
        }
        case Kind::work:
            p.height = b.workBlock(block, live, width, folds);
            break;
        case Kind::image:
            // The tag sits at the right edge for an image from the user and at the left for
            // others.
            p.height = b.chip(ConversationLook::imageLabel(ev), QStringLiteral("photo"), false, 0,
                              0, width, ev.role == u"user")
                           .height();
            break;
        case Kind::notice:
            p.height = b.notice(ev, width);
            break;
        case Kind::command:
            p.height = b.chip(block.name, {}, true, 0, 0, width, true).height();
            break;
    }
    if (hiddenLines > 0)
        p.height += b.showAll(block.id(), hiddenLines, p.height + Spacing::m, width);
    // Parts have fractional heights. Rounding up gives the block a whole height without cutting
    // its last line: 61.2 becomes 62.
    p.height = std::ceil(p.height);
    return p;
}

// Placeholder bars, one for each entry in `widths`, which are fractions of `width`: 0.6 of 400
// gives a bar of 240. Bars are 12 high and start 23 apart, and the height counts the gap after the
// last, so three bars make 69.
BlockPicture BlockPicture::skeletonLines(const std::vector<double>& widths, qreal width,
                                         const Palette& palette, qreal opacity) {
    BlockPicture p;
    QColor bar = palette.bgLine;
    bar.setAlphaF(float(opacity));
    qreal y = 0;
    for (const double w : widths) {
        p.boxes.push_back({QRectF(0, y, std::max<qreal>(0, w * width), 12), 6, bar, std::nullopt});
        y += 23;
    }
    p.height = y;
    return p;
}

}  // namespace varnu
