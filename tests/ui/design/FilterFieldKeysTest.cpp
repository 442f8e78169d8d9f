#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "design/ui/FilterFieldKeys.h"

namespace varnu {
namespace {

// Escape in a filter field clears it; a second Escape leaves the field. The field offers a
// clear button.
TEST(FilterFieldKeys, EscapeClearsThenLeavesTheField) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(new QLineEdit(&window));
    installFilterFieldKeys(field);
    EXPECT_TRUE(field->isClearButtonEnabled());
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QTest::keyClicks(field, "api");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->hasFocus());
}

}  // namespace
}  // namespace varnu
