/*
 * Shows real widgets and checks how they look and where they lie, both for the application style
 * and for the ring drawn around the focused widget. The menu test grabs a popup in each theme and
 * compares its pixels with the current palette, while the scroll bar test only asks for a size
 * hint. The focus test is one long sequence on a single window: each step starts from the focus
 * and layout the step before left, so its order matters.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <memory>

#include "design/VarnuFont.h"
#include "design/ui/FocusRing.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"
#include "design/ui/VarnuStyle.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

// How many pixels of `image` inside `rect` are close to `colour`.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& colour) {
    // The rectangle's edges are inclusive, as right() and bottom() are the last pixels inside it.
    // It has to lie within the image.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Sums the differences of the three channels, so softened edges still count: 15 off in
            // each channel gives 45 and passes, 20 off gives 60 and does not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60)
                ++count;
        }
    }
    return count;
}

TEST(VarnuStyle, MenusUseTheDesignsFontPaletteAndCheckMarks) {
    // Declared before the menus so that it outlives them, since setStyle does not take ownership.
    VarnuStyle style;
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ScopedTheme themed(dark);
        const Palette& pal = currentPalette();
        QMenu menu;
        menu.setStyle(&style);
        // An action group is exclusive by default, so checking one item leaves the other
        // unchecked.
        auto* group = new QActionGroup(&menu);
        QAction* light = menu.addAction(QStringLiteral("Light"));
        QAction* chosen = menu.addAction(QStringLiteral("Dark"));
        for (QAction* a : {light, chosen}) {
            a->setCheckable(true);
            group->addAction(a);
        }
        chosen->setChecked(true);
        // Polishing would otherwise wait for the first show, and the font is read before the
        // popup.
        menu.ensurePolished();
        EXPECT_EQ(menu.font(), VarnuStyle::menuFont());
        menu.popup(QPoint(0, 0));
        QApplication::processEvents();
        const QImage image = menu.grab().toImage();
        // The panel is the palette's raised surface, not the stock window colour.
        const QRect middle = menu.actionGeometry(light).adjusted(0, 0, 0, 0);
        // Sampled near the right edge of the unchecked item, away from its label. Item coordinates
        // serve directly as image pixels, which holds at a device pixel ratio of 1.
        EXPECT_EQ(image.pixelColor(middle.right() - 4, middle.center().y()), pal.bgElev);
        // A check mark in the check column of the chosen item only.
        auto checkColumn = [&](QAction* a) {
            const QRect r = menu.actionGeometry(a);
            return QRect(r.left() + VarnuStyle::kMenuMargin, r.top(), VarnuStyle::kCheckColumn,
                         r.height());
        };
        EXPECT_GT(pixelsNear(image, checkColumn(chosen), pal.text), 4);
        // Zero also means that the label, drawn beside the column, does not reach into it.
        EXPECT_EQ(pixelsNear(image, checkColumn(light), pal.text), 0);
        menu.hide();
    }
}

TEST(VarnuStyle, EveryScrollBarIsTheSlimOne) {
    VarnuStyle style;
    QScrollArea area;
    area.setStyle(&style);
    QScrollBar* bar = area.verticalScrollBar();
    // A style set on a widget is not passed on to its children, so the bar needs its own call.
    bar->setStyle(&style);
    bar->ensurePolished();
    EXPECT_EQ(bar->sizeHint().width(), SlimScrollBars::kThickness);
}

TEST(FocusRing, FollowsTheFocusAndLeavesOutWidgetsThatShowTheirOwn) {
    FocusRing::install();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* own = new QLineEdit(&window);
    own->setProperty(FocusRing::kNoRingProperty, true);
    for (QWidget* w : {first, second, own})
        column->addWidget(w);
    window.resize(300, 200);
    window.show();
    // A widget only receives keyboard focus while its window is the active one.
    QApplication::setActiveWindow(&window);

    for (QLineEdit* field : {first, second}) {
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        FocusRing* ring = FocusRing::current();
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->target(), field);
        EXPECT_TRUE(ring->isVisible());
        // Around the field, just outside it, above it.
        EXPECT_TRUE(ring->geometry().contains(field->geometry()));
        // Together with the check above, this makes the ring larger than the field: equal
        // rectangles would contain each other and fail here.
        EXPECT_FALSE(field->geometry().contains(ring->geometry()));
    }
    // It follows the field when the layout moves it.
    column->insertSpacing(0, 40);
    // The focus is still on second from the loop, so no focus change can prompt the move.
    QApplication::processEvents();
    EXPECT_TRUE(FocusRing::current()->geometry().contains(second->geometry()));

    // A field whose frame hands the focus to its text input is ringed as a whole.
    auto* frame = new QWidget(&window);
    auto* input = new QLineEdit(frame);
    (new QVBoxLayout(frame))->addWidget(input);
    frame->setFocusProxy(input);
    column->addWidget(frame);
    QApplication::processEvents();
    // The focus lands on the inner input, yet the target has to be the frame that names it as its
    // proxy.
    input->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_NE(FocusRing::current(), nullptr);
    EXPECT_EQ(FocusRing::current()->target(), frame);
    EXPECT_TRUE(FocusRing::current()->geometry().contains(frame->geometry()));

    own->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Having no ring and having a hidden one both pass, and the null test comes first.
    EXPECT_TRUE(!FocusRing::current() || !FocusRing::current()->isVisible());

    // A whole pane that takes focus (a scrolled page) is not outlined.
    window.resize(900, 700);
    auto* pane = new QScrollArea(&window);
    pane->setFocusPolicy(Qt::StrongFocus);
    // Makes the pane at least kPaneSize in both directions, whatever the layout would give it.
    pane->setMinimumSize(FocusRing::kPaneSize);
    column->addWidget(pane, 1);
    QApplication::processEvents();
    pane->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Shows that the ring is absent although the pane really has the focus, not because setFocus
    // had no effect.
    EXPECT_TRUE(pane->hasFocus());
    EXPECT_TRUE(!FocusRing::current() || !FocusRing::current()->isVisible());
}

}  // namespace
}  // namespace varnu
