/*
 * Checks what assistive technology gets from the painted file list, using a single accessibility
 * interface for the whole run. Two entries are listed with the second preselected, their rows are
 * queried, then the unselected one is pressed, which must both report it and move the selection. A
 * second listing then replaces the first under the same interface.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "features/files/ui/FilesListView.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

FSEntry entry(const QString& name, bool dir) {
    FSEntry e;
    e.name = name;
    e.isDir = dir;
    return e;
}

// The painted file list reads as a list of its rows, each named by its entry, selected like
// the row, and opened when pressed through the accessibility interface.
TEST(FilesListAccessible, RowsReadAndOpenThroughTheAccessibilityInterface) {
    test::ScopedTheme theme;
    FilesListView list;
    // The last argument names the row to select, so README.md starts selected and src does not.
    list.setEntries({entry("src", true), entry("README.md", false)}, FilesSort::name, "/",
                    QStringLiteral("README.md"));
    list.resize(320, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QStringList opened;
    QObject::connect(&list, &FilesListView::activated, [&](const FSEntry& e) { opened << e.name; });

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::List);
    EXPECT_EQ(face->text(QAccessible::Name), "Files");
    ASSERT_EQ(face->childCount(), 2);
    QAccessibleInterface* folder = face->child(0);
    QAccessibleInterface* readme = face->child(1);
    ASSERT_TRUE(folder && readme);
    EXPECT_EQ(folder->role(), QAccessible::ListItem);
    EXPECT_EQ(folder->text(QAccessible::Name), "src");
    EXPECT_EQ(folder->text(QAccessible::Description), "Folder");
    EXPECT_EQ(readme->text(QAccessible::Name), "README.md");
    EXPECT_TRUE(readme->state().selected);
    EXPECT_FALSE(folder->state().selected);
    EXPECT_EQ(face->indexOfChild(readme), 1);
    // Both rect() and childAt() use screen coordinates, so the row's centre must lead back to that
    // row.
    EXPECT_EQ(face->childAt(folder->rect().center().x(), folder->rect().center().y()), folder);

    ASSERT_TRUE(folder->actionInterface());
    // The signal arrives by direct connection, so the name is in the list once doAction returns.
    folder->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, QStringList{"src"});
    EXPECT_TRUE(folder->state().selected);

    // Another listing: the rows follow it.
    list.setEntries({entry("main.cpp", false)}, FilesSort::name, "/src", std::nullopt);
    // The interface was obtained before the change, so its count must drop from 2 to 1.
    ASSERT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->text(QAccessible::Name), "main.cpp");
}

}  // namespace
}  // namespace varnu
