/*
 * Checks that a label in a layout cuts its shown text in the middle when squeezed, keeps the whole
 * text and offers it as a tooltip, then shows it all again when widened.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHBoxLayout>

#include "design/VarnuFont.h"
#include "design/ui/ElidedLabel.h"

namespace varnu {
namespace {

TEST(ElidedLabel, ShowsWhatFitsOnOneLineAndKeepsTheWholeText) {
    const QString name = "a-very-long-file-name-that-will-not-fit-in-a-narrow-pane.config.json";
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* label = new ElidedLabel(VarnuFont::font(VarnuFont::Face::SemiBold, 13), Role::Text,
                                  Qt::ElideMiddle, &row);
    layout->addWidget(label);
    label->setFullText(name);
    const int oneLine = QFontMetrics(label->font()).height();

    // A narrow pane squeezes the label instead of being pushed wider by it.
    row.resize(140, 40);
    // Showing runs the layout, so the label has its real width before the checks below.
    row.show();
    EXPECT_LE(label->width(), 140);
    EXPECT_EQ(label->minimumSizeHint().width(), 0);
    // Both ends surviving around the ellipsis (U+2026) shows that the cut fell in the middle.
    EXPECT_TRUE(label->text().startsWith("a-very"));
    EXPECT_TRUE(label->text().endsWith(".json"));
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    // Two pixels of slack over one line; a wrapped label would ask for about twice oneLine.
    EXPECT_LE(label->sizeHint().height(), oneLine + 2);
    EXPECT_EQ(label->fullText(), name);
    EXPECT_EQ(label->toolTip(), name);

    // Room again: the whole text, and no tooltip repeating it.
    row.resize(900, 40);
    EXPECT_EQ(label->text(), name);
    EXPECT_TRUE(label->toolTip().isEmpty());
    EXPECT_GE(label->sizeHint().width(), QFontMetrics(label->font()).horizontalAdvance(name));
}

}  // namespace
}  // namespace varnu
