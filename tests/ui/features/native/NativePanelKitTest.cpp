// The native panel kit as a person meets it: rows that fill under the pointer and when
// selected, disabled buttons that do nothing, notices that wrap and only offer a
// dismiss control when they can be dismissed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QToolButton>

#include "design/ui/Themed.h"
#include "features/native/ui/NativeButton.h"
#include "features/native/ui/NativeNotice.h"
#include "features/native/ui/NativeWorkspaceRow.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

// Sends the enter or leave event straight to the widget, so neither a real pointer nor a shown
// window is needed. sendEvent delivers before it returns, which lets the caller read the hover
// state on the next line.
void hover(QWidget* w, bool in) {
    if (in) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
    }
}

// Paints the widget offscreen at its current size and reads one pixel, so size it first and keep
// the point inside. The image is cleared before rendering because a new QImage holds undefined
// pixels, which would show through wherever the widget paints nothing.
QColor pixelAt(QWidget* w, QPoint at) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image);
    return image.pixelColor(at);
}

TEST(NativePanelKit, AWorkspaceRowPrefersItsSelectionOverTheHoverAndCutsLongTexts) {
    test::ScopedTheme themed;
    int clicks = 0;
    NativeWorkspaceRow row(QString(200, QLatin1Char('n')), QString(200, QLatin1Char('s')),
                           Role::Warning, true, true, [&] { ++clicks; });
    row.resize(280, NativeWorkspaceRow::kHeight);
    hover(&row, true);
    EXPECT_TRUE(row.isHovering());
    EXPECT_EQ(row.fill(), Role::Selected);
    // The pointer is still over the row here, so dropping the selection uncovers the hover fill.
    // Only with both gone does fill() return nullopt.
    row.setSelected(false);
    EXPECT_EQ(row.fill(), Role::SurfaceHover);
    hover(&row, false);
    EXPECT_EQ(row.fill(), std::nullopt);
    row.setSelected(true);
    EXPECT_EQ(row.fill(), Role::Selected);
    // One line each however long: the row never grows.
    EXPECT_EQ(row.sizeHint().height(), NativeWorkspaceRow::kHeight);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(40, 18));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(row.accessibleDescription().contains(NativeWorkspaceRow::lockTip()));
}

TEST(NativePanelKit, NoticesWrapAndOfferDismissOnlyWhenTheyCan) {
    test::ScopedTheme themed;
    int dismissed = 0;
    // append runs before repeated, so this is eight copies of 45 characters, 360 in all, with one
    // space in each copy where a line can break.
    const QString longText =
        QString(40, QLatin1Char('x')).append(QStringLiteral(" word")).repeated(8);
    NativeNotice plain(longText, Tone::quiet);
    EXPECT_FALSE(plain.findChild<QToolButton*>(QStringLiteral("nativeNoticeDismiss")));
    NativeNotice closable(QStringLiteral("Settings couldn't open."), Tone::waiting,
                          [&] { ++dismissed; });
    auto* close = closable.findChild<QToolButton*>(QStringLiteral("nativeNoticeDismiss"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), "Dismiss");
    close->click();
    EXPECT_EQ(dismissed, 1);
    // The notice never hides itself: its owner removes it.
    closable.show();
    // The notice has to be shown first: a widget that was never shown reports itself invisible,
    // whatever the click did.
    close->click();
    EXPECT_TRUE(closable.isVisible());

    plain.resize(240, 10);
    plain.layout()->activate();
    // heightForWidth returns -1 when the layout has no width-dependent height, and sizeHint then
    // stands in. If both widths fell back they would give the same number and the comparison below
    // would fail, so passing needs real wrapping.
    const int narrow =
        plain.heightForWidth(240) > 0 ? plain.heightForWidth(240) : plain.sizeHint().height();
    const int wide =
        plain.heightForWidth(900) > 0 ? plain.heightForWidth(900) : plain.sizeHint().height();
    EXPECT_GT(narrow, wide);
    EXPECT_EQ(plain.tone(), Tone::quiet);
}

TEST(NativePanelKit, ADisabledButtonDoesNothing) {
    test::ScopedTheme themed;
    int runs = 0;
    NativeButton prominent(QStringLiteral("Open Varnu"), true, false, [&] { ++runs; });
    prominent.resize(prominent.sizeHint());
    QTest::mouseClick(&prominent, Qt::LeftButton);
    EXPECT_EQ(runs, 0);
    // The sample is taken in the middle, two pixels below the top edge, and rgb() leaves alpha out
    // of the comparison.
    EXPECT_EQ(pixelAt(&prominent, {prominent.width() / 2, 2}).rgb(),
              currentPalette().textFaint.rgb());
    EXPECT_GE(prominent.sizeHint().height(), 28);
    NativeButton outlined(QStringLiteral("Open Varnu"), false, true, [&] { ++runs; });
    outlined.resize(outlined.sizeHint());
    QTest::mouseClick(&outlined, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace varnu
