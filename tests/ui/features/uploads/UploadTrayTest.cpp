// The upload tray used at a person's pace while a file is sending and its row changes many
// times a second: a press held for a moment on Try again, Dismiss or Cancel still acts on
// release, keyboard focus on a row's button stays there, and the list scrolls to the upload
// that starts sending.
#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "UploadViewsFixture.h"
#include "features/uploads/ui/UploadTray.h"
#include "wire/WireUploads.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;
using UploadKind = UploadItem::Phase::Kind;

// Big enough to be paced: the first 151 chunks leave at once, each later one waits for the
// virtual clock, so the file sends only while a test moves the clock.
constexpr int kPacedChunks = 600;

class UploadTrayTest : public UploadViewsFixture {
protected:
    void SetUp() override {
        UploadViewsFixture::SetUp();
        tray = new UploadTray(*queue, &pane);
        // The clock moves on by a chunk's slot every 10 ms while `sending` runs.
        QObject::connect(&pacer, &QTimer::timeout, [this] { clock.advance(50ms); });
        pacer.setInterval(10);
    }

    const UploadItem* item(const QString& name) const {
        for (const UploadItem& i : queue->items())
            if (i.name == name)
                return &i;
        return nullptr;
    }
    double fraction(const QString& name) const {
        const UploadItem* i = item(name);
        return i ? i->phase.fraction : -1;
    }
    QWidget* row(const QString& name) const {
        for (QWidget* r : tray->findChildren<QWidget*>("uploadRow"))
            if (r->accessibleName() == name)
                return r;
        return nullptr;
    }
    // The row's button of that name, while it is shown.
    QAbstractButton* button(const QString& rowName, const char* name) const {
        QWidget* r = row(rowName);
        QAbstractButton* b = r ? r->findChild<QAbstractButton*>(name) : nullptr;
        return b && b->isVisible() ? b : nullptr;
    }
    // "big.bin" is sending and waits for the clock, its row drawn.
    void startPaced() {
        queue->enqueue({file("big.bin", QByteArray(kPacedChunks * kUploadChunkBytes, 'x'))});
        ASSERT_TRUE(test::spinUntil([&] {
            const UploadItem* big = item("big.bin");
            return big && big->phase.kind == UploadKind::sending && clock.sleeperCount() > 0 &&
                   row("big.bin");
        }));
    }
    // A click at a person's speed: the press, the loop running for 150 ms while the sending
    // file moves on, and the release, which goes where the window system sends it: to the
    // widget that took the press, or when that is gone, to whatever is under the pointer.
    // Answers whether "big.bin" moved on while the button was held.
    bool pressAndRelease(QAbstractButton* target) {
        QWidget* window = target->window();
        QPointer<QWidget> pressed = target;
        const QPoint at = target->mapTo(window, target->rect().center());
        const double before = fraction("big.bin");
        QTest::mousePress(target, Qt::LeftButton, {}, target->rect().center());
        pacer.start();
        test::runEventsFor(150);
        pacer.stop();
        const bool moved = fraction("big.bin") > before;
        QWidget* under = pressed ? pressed.data() : window->childAt(at);
        if (!under)
            under = window;
        QTest::mouseRelease(under, Qt::LeftButton, {}, under->mapFrom(window, at));
        return moved;
    }

    UploadTray* tray = nullptr;
    QTimer pacer;
};

TEST_F(UploadTrayTest, AHeldPressActsOnReleaseWhileAnotherRowSends) {
    QDir(local.path()).mkdir("folder");
    queue->enqueue({QUrl::fromLocalFile(local.filePath("folder"))});
    startPaced();
    queue->enqueue({file("a.txt", "a")});
    queue->cancel(item("a.txt")->id);
    ASSERT_EQ(item("a.txt")->phase.kind, UploadKind::failed);
    ASSERT_TRUE(test::spinUntil([&] { return button("a.txt", "uploadRowRetry"); }));

    struct Case {
        const char* row;
        const char* button;
        std::function<bool()> acted;
    };
    const Case cases[] = {
        {"a.txt", "uploadRowRetry",
         [&] { return item("a.txt") && item("a.txt")->phase.kind == UploadKind::queued; }},
        {"folder", "uploadRowDismiss", [&] { return !item("folder"); }},
        {"big.bin", "uploadRowCancel",
         [&] {
             // A cancelled transfer ends at its next step, which the clock lets come.
             clock.advance(50ms);
             const UploadItem::Phase& phase = item("big.bin")->phase;
             return phase.kind == UploadKind::failed && phase.failure->isCancellation();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " " + c.button);
        // Aimed at the tray as drawn after the last step.
        QCoreApplication::processEvents();
        QAbstractButton* target = button(c.row, c.button);
        ASSERT_NE(target, nullptr);
        ASSERT_GT(target->width(), 0);
        EXPECT_TRUE(pressAndRelease(target)) << "no progress arrived while the button was held";
        EXPECT_TRUE(test::spinUntil(c.acted));
    }
}

TEST_F(UploadTrayTest, KeyboardFocusOnARowButtonOutlivesProgress) {
    startPaced();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    // Tab from the pane to the row's Cancel, as a person does.
    QPointer<QAbstractButton> cancel = button("big.bin", "uploadRowCancel");
    ASSERT_NE(cancel, nullptr);
    for (int i = 0; i < 8 && QApplication::focusWidget() != cancel; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &pane,
                        Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), cancel.data());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(cancel);
    ASSERT_NE(face, nullptr);
    const QAccessible::Id faceId = QAccessible::uniqueId(face);

    const double before = fraction("big.bin");
    pacer.start();
    ASSERT_TRUE(test::spinUntil([&] { return fraction("big.bin") > before + 0.02; }));
    pacer.stop();
    QCoreApplication::processEvents();
    ASSERT_FALSE(cancel.isNull()) << "the focused button was destroyed by a progress update";
    EXPECT_EQ(QApplication::focusWidget(), cancel.data());
    EXPECT_EQ(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(cancel)), faceId);

    // Space on the still-focused button cancels the upload.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(test::spinUntil([&] {
        clock.advance(50ms);
        return item("big.bin")->phase.kind == UploadKind::failed;
    }));
}

TEST_F(UploadTrayTest, TheListScrollsToTheUploadThatStarts) {
    // The keyboard is where a person types while files go, out of the tray: no button of the
    // tray takes the focus and scrolls the list to itself.
    QLineEdit typing(&pane);
    typing.show();
    pane.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));
    typing.setFocus();
    server->area<dev::UploadArea>().holdAcks = true;
    QList<QUrl> files;
    for (int i = 0; i < 8; ++i)
        files.append(file(QStringLiteral("f%1.txt").arg(i), "x"));
    queue->enqueue(files);
    ASSERT_TRUE(test::spinUntil(
        [&] { return item("f0.txt")->phase.kind == UploadKind::finishing && row("f7.txt"); }));
    QCoreApplication::processEvents();
    auto* list = tray->findChild<QScrollArea*>("uploadTrayList");
    ASSERT_NE(list, nullptr);
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "eight rows should overflow the list";
    const auto inView = [&](const QString& name) {
        QWidget* r = row(name);
        const QRect onViewport(r->mapTo(list->viewport(), QPoint(0, 0)), r->size());
        return r->isVisible() && list->viewport()->rect().contains(onViewport);
    };
    EXPECT_TRUE(inView("f0.txt"));

    // Scrolled to the end, away from the next file; when it starts, the list shows it.
    bar->setValue(bar->maximum());
    ASSERT_FALSE(inView("f1.txt"));
    queue->cancel(item("f0.txt")->id);
    ASSERT_TRUE(
        test::spinUntil([&] { return item("f1.txt")->phase.kind == UploadKind::finishing; }));
    EXPECT_TRUE(test::spinUntil([&] { return inView("f1.txt"); }));

    // Only when it starts: scrolled away again, later changes leave the list where it is.
    bar->setValue(bar->maximum());
    ASSERT_TRUE(inView("f7.txt"));
    queue->cancel(item("f7.txt")->id);
    ASSERT_TRUE(test::spinUntil([&] { return button("f7.txt", "uploadRowRetry"); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inView("f7.txt"));
    EXPECT_FALSE(inView("f1.txt"));
    EXPECT_EQ(QApplication::focusWidget(), &typing);
}

}  // namespace
}  // namespace varnu
