#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "design/ui/AlertCard.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SheetHost.h"

namespace varnu {
namespace {

// A window with two fields beneath the sheet, and a card with two buttons.
class SheetHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 600);
        auto* layout = new QVBoxLayout(&window);
        below = new QLineEdit(&window);
        below->setObjectName("below");
        other = new QLineEdit(&window);
        layout->addWidget(below);
        layout->addWidget(other);
        layout->addStretch(1);
        window.show();
        QApplication::setActiveWindow(&window);
        below->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), below);
    }
    SheetHost* present() {
        card = new QWidget;
        card->setMinimumSize(300, 160);
        auto* layout = new QVBoxLayout(card);
        first = new SheetButton("Cancel", SheetButton::Kind::secondary, card);
        second = new SheetButton("Delete", SheetButton::Kind::destructive, card);
        layout->addWidget(first);
        layout->addWidget(second);
        auto* host = new SheetHost(below, card, [this] { ++cancelled; });
        QApplication::processEvents();
        return host;
    }

    QWidget window;
    QLineEdit* below = nullptr;
    QLineEdit* other = nullptr;
    QWidget* card = nullptr;
    SheetButton* first = nullptr;
    SheetButton* second = nullptr;
    int cancelled = 0;
};

TEST_F(SheetHostTest, CoversTheWindowWithTheCardCentredAndFollowsItsSize) {
    QPointer<SheetHost> host = present();
    EXPECT_FALSE(host->isWindow());
    EXPECT_EQ(host->parentWidget(), &window);
    EXPECT_EQ(host->geometry(), window.rect());
    EXPECT_EQ(card->geometry().center(), window.rect().center());

    window.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(host->geometry(), window.rect());
    EXPECT_EQ(card->geometry().center(), window.rect().center());

    // A click on the card, off its controls, is the card's.
    QTest::mouseClick(host, Qt::LeftButton, {}, card->geometry().topLeft() + QPoint(2, 2));
    EXPECT_EQ(cancelled, 0);
    // A click on the backdrop reaches nothing beneath and asks to cancel once, as Escape does;
    // the sheet stays until whoever presented it takes it down (a sheet that may not go now
    // refuses in its cancel). Other buttons than the first one only land there.
    QTest::mouseClick(host, Qt::LeftButton, {}, other->geometry().center());
    EXPECT_NE(QApplication::focusWidget(), other);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(host->isVisible());
    QTest::mouseClick(host, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(cancelled, 1);

    // The window going takes the sheet with it.
    delete host.data();
}

TEST_F(SheetHostTest, KeepsFocusInsideAndGivesItBackWhenItGoes) {
    SheetHost* host = present();
    EXPECT_EQ(QApplication::focusWidget(), first) << "the sheet takes focus at once";

    // Tab and Backtab cycle inside the card.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), second);

    // Focus sent beneath the sheet comes back to where it was inside.
    other->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), second);

    // Typing on the sheet reaches nothing beneath; Escape asks to cancel once.
    QTest::keyClicks(second, "abc");
    EXPECT_TRUE(below->text().isEmpty());
    EXPECT_TRUE(other->text().isEmpty());
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(host->isVisible()) << "whoever presents it takes it down";

    host->hide();
    EXPECT_EQ(QApplication::focusWidget(), below);
    delete host;
    EXPECT_EQ(QApplication::focusWidget(), below);
}

// Something the window adds while the sheet is up, that puts itself over the content as it
// is made (a banner, a notice).
class RaisesItself : public QWidget {
public:
    explicit RaisesItself(QWidget* parent) : QWidget(parent) {
        setGeometry(parent->rect());
        show();
        raise();
    }
};

TEST_F(SheetHostTest, StaysOverWhatTheWindowAddsLaterEvenWhatRaisesItself) {
    SheetHost* host = present();
    auto* later = new RaisesItself(&window);
    QApplication::processEvents();
    QWidget* top = window.childAt(window.rect().topLeft() + QPoint(2, 2));
    EXPECT_TRUE(top == host || host->isAncestorOf(top));
    EXPECT_FALSE(top == later);

    delete host;
}

// A sheet over a sheet (a link that opens one while another is up): the upper one is drawn
// on top and holds the focus, and the lower one gets it back when the upper goes.
TEST_F(SheetHostTest, ASheetOverASheetHoldsTheFocusAndGivesItBack) {
    SheetHost* lower = present();
    ASSERT_EQ(QApplication::focusWidget(), first);
    auto* card = new QWidget;
    auto* column = new QVBoxLayout(card);
    auto* ok = new SheetButton("OK", SheetButton::Kind::primary, card);
    auto* no = new SheetButton("No", SheetButton::Kind::secondary, card);
    column->addWidget(ok);
    column->addWidget(no);
    auto* upper = new SheetHost(below, card, [] {});
    QApplication::processEvents();
    QWidget* top = window.childAt(window.rect().topLeft() + QPoint(2, 2));
    EXPECT_TRUE(top == upper || upper->isAncestorOf(top));
    EXPECT_EQ(QApplication::focusWidget(), ok);
    QTest::keyClick(ok, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), no);
    QTest::keyClick(no, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ok) << "Tab stays in the upper sheet";
    delete upper;
    EXPECT_EQ(QApplication::focusWidget(), first);
    delete lower;
}

// A card that builds its controls when it is shown, and builds them again when what it shows
// changes (a model started on show, a form replaced by the next step).
class BuiltOnShow : public QWidget {
public:
    BuiltOnShow() { new QVBoxLayout(this); }
    void rebuild() {
        const QString name = QStringLiteral("step%1").arg(++steps);
        if (content) {
            content->hide();
            content->deleteLater();
        }
        content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* field = new QLineEdit(content);
        field->setObjectName(name);
        column->addWidget(field);
        column->addWidget(new SheetButton("Go", SheetButton::Kind::primary, content));
        layout()->addWidget(content);
    }
    QPointer<QWidget> content;
    int steps = 0;

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        rebuild();
    }
};

TEST_F(SheetHostTest, ControlsBuiltAsTheCardShowsGetTheFocusAndKeepItAcrossARebuild) {
    auto* built = new BuiltOnShow;
    built->setMinimumSize(300, 160);
    auto* host = new SheetHost(below, built, [] {});
    QApplication::processEvents();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName().toStdString(), "step1")
        << "typing goes to the first field at once";

    built->rebuild();  // the next step replaces the focused field
    QApplication::processEvents();
    focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->objectName().toStdString(), "step2");
    delete host;
}

// One Escape press on an alert is one answer, wherever the focus is inside it.
TEST_F(SheetHostTest, OneEscapeOnAnAlertAnswersNoOnce) {
    for (const char* on : {"Cancel", "Action", "card"}) {
        SCOPED_TRACE(on);
        int no = 0;
        int yes = 0;
        QPointer<SheetHost> host =
            AlertCard::show(below, {"Remove Ada?", "She loses access.", "Remove"}, "testAlert",
                            [&](bool answer) { ++(answer ? yes : no); });
        QApplication::processEvents();
        auto* card = host->findChild<QWidget*>("testAlert");
        QWidget* target = QString(on) == "card"
                              ? card
                              : host->findChild<QWidget*>(QStringLiteral("testAlert") + on);
        ASSERT_TRUE(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(no, 1);
        EXPECT_EQ(yes, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(host);
    }
}

TEST(SheetHost, TheCardKeepsItsMinimumAndTheMarginsWhenItCan) {
    struct Case {
        QRect area;
        QSize hint, minimum;
        QRect card;
    };
    const Case cases[] = {
        {{0, 0, 800, 600}, {400, 200}, {300, 100}, {200, 200, 400, 200}},
        // Too big for the window: shrinks to the margins...
        {{0, 0, 800, 600}, {1000, 900}, {300, 100}, {24, 24, 752, 552}},
        // ...but never below its minimum, still centred.
        {{0, 0, 400, 300}, {900, 700}, {840, 640}, {-220, -170, 840, 640}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetHost::cardRect(c.area, c.hint, c.minimum), c.card) << c.card.width();
}

}  // namespace
}  // namespace varnu
