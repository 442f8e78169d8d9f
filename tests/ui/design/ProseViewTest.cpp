// Server prose: a link names its destination and opens only when the press and the release
// were both on it; the text is selectable with the mouse and the keyboard and copies as
// written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "design/VarnuFont.h"
#include "design/ui/ProseView.h"
#include "support/ProseLinks.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

constexpr qreal kProseTestPoints = 12;

class ProseViewTest : public ::testing::Test {
protected:
    ProseViewTest()
        : prose(QStringLiteral("Read [the guide](https://varnu.dev/guide) now."), kProseTestPoints,
                Role::TextMid) {
        prose.resize(400, 60);
        prose.show();
        QApplication::processEvents();
        const QFontMetrics fm(VarnuFont::font(VarnuFont::Face::Regular, kProseTestPoints));
        const int y = fm.height() / 2;
        before = QPoint(fm.horizontalAdvance(QStringLiteral("Re")), y);
        onLink = QPoint(fm.horizontalAdvance(QStringLiteral("Read the g")), y);
        after = QPoint(fm.horizontalAdvance(QStringLiteral("Read the guide no")), y);
    }
    test::ScopedTheme themed{false};
    ProseView prose;
    QPoint before, onLink, after;
};

TEST_F(ProseViewTest, ALinkOpensOnlyWhenPressedAndReleasedOnIt) {
    ASSERT_EQ(prose.linkAt(onLink), "https://varnu.dev/guide");
    ASSERT_TRUE(prose.linkAt(before).isEmpty());
    const struct {
        const char* what;
        QPoint press;
        QPoint release;
        bool opens;
    } cases[] = {
        {"a click on the link", onLink, onLink, true},
        {"a press elsewhere released on the link", before, onLink, false},
        {"a press on the link released elsewhere", onLink, after, false},
        {"a click beside the link", after, after, false},
    };
    for (const auto& c : cases) {
        test::OpenedLinks opened;
        QTest::mousePress(&prose, Qt::LeftButton, {}, c.press);
        QTest::mouseMove(&prose, c.release);
        QTest::mouseRelease(&prose, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(opened.urls.size(), c.opens ? 1 : 0) << c.what;
        if (c.opens && !opened.urls.isEmpty())
            EXPECT_EQ(opened.urls[0], QUrl("https://varnu.dev/guide"));
    }
}

TEST_F(ProseViewTest, ALinksTooltipNamesItsDestination) {
    QHelpEvent onIt(QEvent::ToolTip, onLink, prose.mapToGlobal(onLink));
    QApplication::sendEvent(&prose, &onIt);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "https://varnu.dev/guide");
    // Beside the link the view has no help of its own to give.
    QHelpEvent beside(QEvent::ToolTip, before, prose.mapToGlobal(before));
    QApplication::sendEvent(&prose, &beside);
    EXPECT_FALSE(beside.isAccepted());
}

TEST_F(ProseViewTest, TextIsSelectedByMouseAndKeyboardAndCopied) {
    // A drag from the start across "Read".
    QTest::mousePress(&prose, Qt::LeftButton, {}, QPoint(0, before.y()));
    const QFontMetrics fm(VarnuFont::font(VarnuFont::Face::Regular, kProseTestPoints));
    QTest::mouseMove(&prose, QPoint(fm.horizontalAdvance(QStringLiteral("Read")), before.y()));
    QTest::mouseRelease(&prose, Qt::LeftButton, {},
                        QPoint(fm.horizontalAdvance(QStringLiteral("Read")), before.y()));
    EXPECT_EQ(prose.selectedText(), "Read");

    // Shift with the arrows grows it a character at a time, Shift+End to the line's end.
    QTest::keyClick(&prose, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(prose.selectedText(), "Read ");
    QTest::keyClick(&prose, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(prose.selectedText(), "Read the guide now.");
    QApplication::clipboard()->clear();
    QTest::keyClick(&prose, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Read the guide now.");

    // A double click takes a word; Ctrl+A everything, line breaks as written.
    QTest::mouseDClick(&prose, Qt::LeftButton, {}, after);
    EXPECT_EQ(prose.selectedText(), "now");
    prose.setMarkdown(QStringLiteral("first line\nsecond **line**"));
    QTest::keyClick(&prose, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(prose.selectedText(), "first line\nsecond line");
    EXPECT_GT(prose.heightForWidth(400), fm.height());  // two lines
}

}  // namespace
}  // namespace varnu
