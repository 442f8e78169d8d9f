#include "features/workspace/ui/WorkspaceTitle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "features/workspace/WorkspaceRename.h"
#include "support/ManualClock.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""ms;

QCoro::Task<> saveAfter(test::ManualClock* clock) {
    QCoro::Task<> wait = clock->sleep(100ms);
    co_await std::move(wait);
}

QCoro::Task<> noReload() {
    co_return;
}

// The person types in the terminal, renames through the menu, presses Return: while the
// name is saved the field is disabled (Qt hands the keyboard to the next button), and once
// it closes the keyboard is back in the terminal, not on that button.
TEST(WorkspaceTitle, TheKeyboardGoesBackWhereItWasWhenTheFieldCloses) {
    test::ScopedTheme themed;
    test::ManualClock clock;
    WorkspaceRename rename([&clock](QString, QString) { return saveAfter(&clock); },
                           [] { return noReload(); });
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* title = new WorkspaceTitle(rename, &window);
    auto* next = new QPushButton(QStringLiteral("Refresh"), &window);
    auto* terminal = new QLineEdit(&window);
    column->addWidget(title);
    column->addWidget(next);
    column->addWidget(terminal);
    Workspace workspace;
    workspace.id = QStringLiteral("w1");
    workspace.name = QStringLiteral("main@api");
    title->setWorkspace(workspace);
    window.show();
    QApplication::setActiveWindow(&window);
    terminal->setFocus();
    ASSERT_TRUE(terminal->hasFocus());

    rename.start(workspace);
    ASSERT_TRUE(title->field()->hasFocus());
    title->field()->selectAll();
    QTest::keyClicks(title->field(), QStringLiteral("renamed"));
    QTest::keyClick(title->field(), Qt::Key_Return);
    ASSERT_TRUE(rename.busy());
    clock.advance(200ms);
    QApplication::processEvents();
    ASSERT_FALSE(rename.renaming());
    EXPECT_TRUE(terminal->hasFocus());

    // Escape gives it back too.
    terminal->setFocus();
    rename.start(workspace);
    QTest::keyClick(title->field(), Qt::Key_Escape);
    EXPECT_TRUE(terminal->hasFocus());
}

}  // namespace
}  // namespace varnu
