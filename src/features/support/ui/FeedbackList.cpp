/*
 * Paints the list of sent feedback as rows and describes the same rows to assistive technology.
 * setItems() fills the rows, rowHeight() measures them and paintRow() draws them; the last two
 * must add up the same parts with the same fonts and gaps, or rows overlap or leave holes. The
 * subject text of each row is a prepared layout kept beside its item, which is why the const
 * measuring and painting methods can alter m_rows.
 */
#include "features/support/ui/FeedbackList.h"

#include <QFontMetrics>
#include <QPainter>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BillingChip.h"
#include "design/ui/Themed.h"
#include "features/support/FeedbackTexts.h"

namespace varnu {

namespace {
constexpr int kFeedbackListRuleGap = 8;  // above and below the hairline between rows
constexpr int kFeedbackListDot = 6;
constexpr int kFeedbackListDotTop = 6;

// Shared by measuring and painting, so the height reserved for the facts line fits what is drawn.
QFont factFont() {
    return VarnuFont::monospace(TypeScale::caption);
}
QFont updateFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
}

// The facts of a submission in order, with the role each is painted in.
QList<std::pair<QString, Role>> factsOf(const FeedbackItem& item) {
    // The state is always the first fact; priority, category and day follow when FeedbackTexts
    // gives a mark for them, so the list holds one to four entries.
    const FeedbackStatusKind status(item.status);
    QList<std::pair<QString, Role>> facts{{status.label(), Role::TextDim}};
    if (auto mark = FeedbackTexts::priorityMark(item.priority))
        facts.append({*mark, Role::TextDim});
    if (auto mark = FeedbackTexts::categoryMark(item.category))
        facts.append({*mark, Role::TextDim});
    if (auto mark = FeedbackTexts::createdMark(item.createdAt))
        facts.append({*mark, Role::TextFaint});
    return facts;
}
}  // namespace

FeedbackList::FeedbackList(QWidget* parent) : PaintedList(parent) {
    setObjectName(QStringLiteral("feedbackRows"));
    setAccessibleName(QStringLiteral("Your submissions"));
    // Nothing in a row to press: the keyboard reads rows, it does not stop on them one by one.
    setFocusPolicy(Qt::TabFocus);
    // On a theme change each subject is set again before the repaint, not just redrawn.
    followTheme(this, [this] {
        for (Row& row : m_rows) {
            ProseRun run;
            run.text = row.item.subject;
            row.subject.set({run}, TypeScale::body, Role::Text);
        }
        update();
    });
}

// Compares ids by position to choose between a rebuild and a touch-up. Going from a, b to a, b
// with a new state for b refills row 1 alone; going to c, a, b rebuilds everything, as does a mere
// change of order.
void FeedbackList::setItems(const std::vector<FeedbackItem>& items) {
    bool same = items.size() == m_rows.size();
    // The size is compared first, so the index stays within both lists.
    for (std::size_t i = 0; same && i < items.size(); ++i)
        same = items[i].id == m_rows[i].item.id;
    const auto fill = [](Row& row, const FeedbackItem& item) {
        row.item = item;
        ProseRun run;
        run.text = item.subject;
        row.subject.set({run}, TypeScale::body, Role::Text);
    };
    if (!same) {
        m_rows.clear();
        m_rows.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            fill(m_rows[i], items[i]);
        // Announced after the rows are filled, so that a count or height asked for in response
        // comes from the new list.
        resetRows();
        return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An unchanged item keeps its prepared subject and causes no repaint.
        if (m_rows[i].item == items[i])
            continue;
        fill(m_rows[i], items[i]);
        rowChanged(int(i));
    }
}

QString FeedbackList::factsOf(int row) const {
    QStringList texts;
    // Qualified because this member has the same name as the free function and would hide it.
    for (const auto& [text, role] : varnu::factsOf(m_rows[std::size_t(row)].item))
        texts << text;
    return texts.join(u' ');
}

int FeedbackList::subjectWidth(int row, int width) const {
    const QString kind = FeedbackTexts::kindLabel(m_rows[std::size_t(row)].item.kind);
    // Takes off the dot, the gap after it, the gap before the chip and the chip itself. A row too
    // narrow for these still gets a width of 1, never zero or less.
    return std::max(
        1, width - kFeedbackListDot - Spacing::m - Spacing::m - BillingChip::sizeFor(kind).width());
}

int FeedbackList::rowHeight(int row, int width) const {
    Row& r = m_rows[std::size_t(row)];
    // Measuring may lay the subject out. A row that had no layout before gives it up again, so
    // asking the height of a long list does not leave a layout behind for each row.
    const bool kept = r.subject.isLaidOut();
    const QString kind = FeedbackTexts::kindLabel(r.item.kind);
    int h =
        std::max(r.subject.height(subjectWidth(row, width)), BillingChip::sizeFor(kind).height());
    if (!kept)
        r.subject.dropLayout();
    h += Spacing::xs + QFontMetrics(factFont()).height();
    if (FeedbackTexts::updateLine(r.item))
        h += Spacing::xs + QFontMetrics(updateFont()).height();
    // Space for the hairline is added only between rows: with three rows the first and last get 8
    // extra pixels and the middle one 16, while a single row gets none.
    if (row > 0)
        h += kFeedbackListRuleGap;
    if (row + 1 < rowCount())
        h += kFeedbackListRuleGap;
    return h;
}

void FeedbackList::paintRow(QPainter& painter, int row, const QRect& rect,
                            const PaintedRowState&) const {
    const Palette& pal = currentPalette();
    Row& r = m_rows[std::size_t(row)];
    // Skips the gap that rowHeight() added above every row but the first.
    const int top = rect.top() + (row > 0 ? kFeedbackListRuleGap : 0);
    // Saved and restored so that the smoothing, the missing pen and the brush used for the dot do
    // not carry over to the text.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pal.color(FeedbackTexts::dotRole(FeedbackStatusKind(r.item.status))));
    painter.drawEllipse(
        QRect(rect.left(), top + kFeedbackListDotTop, kFeedbackListDot, kFeedbackListDot));
    painter.restore();

    const int left = rect.left() + kFeedbackListDot + Spacing::m;
    const int subjectWidth = this->subjectWidth(row, rect.width());
    // Prepared for the width of this very rectangle, since the row may have no layout or one made
    // for another width.
    r.subject.prepare(subjectWidth);
    r.subject.draw(painter, QPointF(left, top));
    const QString kind = FeedbackTexts::kindLabel(r.item.kind);
    const QSize chip = BillingChip::sizeFor(kind);
    // The chip ends at the right edge of the row, because subjectWidth() gave the subject what the
    // dot, the gaps and the chip leave over.
    BillingChip::paint(painter, QRect(QPoint(left + subjectWidth + Spacing::m, top), chip), kind);
    int y = top + std::max(r.subject.height(subjectWidth), chip.height()) + Spacing::xs;

    const QFontMetrics fm(factFont());
    painter.setFont(factFont());
    int x = left;
    for (const auto& [text, role] : varnu::factsOf(r.item)) {
        painter.setPen(pal.color(role));
        // drawText() at a point takes the baseline, so the ascent is added to the top of the line.
        // Facts follow one another on a single line and do not wrap.
        painter.drawText(QPoint(x, y + fm.ascent()), text);
        x += fm.horizontalAdvance(text) + Spacing::m;
    }
    y += fm.height() + Spacing::xs;
    if (const auto update = FeedbackTexts::updateLine(r.item)) {
        const QFontMetrics um(updateFont());
        painter.setFont(updateFont());
        painter.setPen(pal.textFaint);
        painter.drawText(QPoint(left, y + um.ascent()), *update);
    }
}

QString FeedbackList::rowAccessibleName(int row) const {
    const FeedbackItem& item = m_rows[std::size_t(row)].item;
    return item.subject + QStringLiteral(", ") + FeedbackTexts::kindLabel(item.kind);
}

QString FeedbackList::rowAccessibleDescription(int row) const {
    const FeedbackItem& item = m_rows[std::size_t(row)].item;
    // The same facts as on screen, with the update line below when there is one.
    QString description = factsOf(row);
    if (const auto update = FeedbackTexts::updateLine(item))
        description += u'\n' + *update;
    return description;
}

}  // namespace varnu
