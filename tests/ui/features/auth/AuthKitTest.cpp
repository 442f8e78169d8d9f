/*
 * Exercises the small widgets the sign-in screens are built from: buttons, links, the checkbox,
 * the text field and the scrolling shell. Simulated mouse and key input goes straight to a widget,
 * and the result is read from signal spies, widget state or the list of opened addresses. Tests
 * that open links install a handler in ExternalLinks, which is shared by the whole process, and
 * must take it out again before they end. Tests about focus need an active window first, since Qt
 * reports focus only there.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "design/ui/VarnuField.h"
#include "features/auth/ui/AuthButtons.h"
#include "features/auth/ui/AuthCheckbox.h"
#include "features/auth/ui/AuthShell.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {
namespace {

TEST(AuthKit, DisabledInkAndBusyTextButtonsIgnoreClicks) {
    AuthInkButton ink(QStringLiteral("Sign in"));
    AuthTextButton text(QStringLiteral("Resend"));
    QSignalSpy inkSpy(&ink, &QAbstractButton::clicked);
    QSignalSpy textSpy(&text, &QAbstractButton::clicked);
    // mouseClick() aims at the widget's centre, so the button is given a real size.
    ink.resize(200, 30);
    ink.setEnabled(false);
    text.setBusy(true);
    QTest::mouseClick(&ink, Qt::LeftButton);
    QTest::mouseClick(&text, Qt::LeftButton);
    EXPECT_EQ(inkSpy.count() + textSpy.count(), 0);
    // The same clicks on the same buttons now count, which shows that the zero above came from the
    // disabled and busy states and not from clicks that missed.
    ink.setEnabled(true);
    text.setBusy(false);
    QTest::mouseClick(&ink, Qt::LeftButton);
    QTest::mouseClick(&text, Qt::LeftButton);
    EXPECT_EQ(inkSpy.count(), 1);
    EXPECT_EQ(textSpy.count(), 1);
}

// A link hands its address to the one place that opens addresses, which opens nothing but
// the web.
TEST(AuthKit, LinksOpenThroughExternalLinksAndOnlyOnTheWeb) {
    QList<QUrl> opened;
    ExternalLinks::setHandler([&](const QUrl& u) { opened << u; });
    AuthLink terms(QStringLiteral("Terms"), QUrl("https://example.com/terms"), QFont(), true);
    AuthLink local(QStringLiteral("Local"), QUrl("file:///etc/passwd"), QFont(), true);
    for (AuthLink* link : {&terms, &local}) {
        link->resize(link->sizeHint());
        QTest::mouseClick(link, Qt::LeftButton);
    }
    // The handler refers to the local list, so it must not outlive this test.
    ExternalLinks::setHandler({});
    // Both links were clicked, but the file address never got to the handler.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/terms")});
}

TEST(AuthKit, OnlyTheBoxTogglesTheCheckboxAndOnlyWhileEnabled) {
    auto* label = new QLabel(QStringLiteral("I accept the terms."));
    AuthCheckbox box(label);
    box.resize(300, 20);
    box.show();
    // A click on plain label text must leave the box alone; only the box itself takes the mouse.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(box.isOn());
    QTest::mouseClick(box.box(), Qt::LeftButton);
    EXPECT_TRUE(box.isOn());
    // Disabling keeps the state: the box stays on and the next click cannot turn it off.
    box.setBoxEnabled(false);
    QTest::mouseClick(box.box(), Qt::LeftButton);
    EXPECT_TRUE(box.isOn());
}

// A link inside a checkbox's label (Terms, Privacy): Space there toggles the box, as on the
// rest of the row, and never opens the browser; Return opens the link on purpose.
TEST(AuthKit, SpaceOnALinkInACheckboxLabelTogglesTheBoxAndReturnOpensTheLink) {
    QList<QUrl> opened;
    ExternalLinks::setHandler([&](const QUrl& u) { opened << u; });
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    auto* link = new AuthLink(QStringLiteral("Terms"), QUrl("https://example.com/terms"), QFont(),
                              true, label);
    row->addWidget(link);
    AuthCheckbox box(label);
    box.show();
    // The key goes to the link itself. Two presses of Space take the box from off to on and back
    // with nothing opened; Return then opens one address and leaves the box off.
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_TRUE(box.isOn());
    EXPECT_TRUE(opened.isEmpty());
    QTest::keyClick(link, Qt::Key_Space);
    EXPECT_FALSE(box.isOn());
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_FALSE(box.isOn());
    ExternalLinks::setHandler({});
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://example.com/terms")});
}

TEST(AuthKit, FieldBorderTintBeatsFocusAndALockedOrUneditableFieldKeepsItsText) {
    QWidget window;
    auto* field = new VarnuField(&window);
    auto* other = new VarnuField(&window);
    other->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    // Focus starts in the other field, so that the first one shows its resting border before it
    // gets the focus and then the tint.
    other->focusField();
    EXPECT_EQ(field->borderRole(), Role::Border);
    field->focusField();
    EXPECT_TRUE(field->hasFieldFocus());
    EXPECT_EQ(field->borderRole(), Role::TextDim);
    field->setTint(Role::Danger);
    EXPECT_EQ(field->borderRole(), Role::Danger);

    field->setText(QStringLiteral("kept"));
    // Not editable and locked differ: the first disables the line edit but keeps its text, the
    // second leaves it able to hold the focus and only refuses typing.
    field->setEditable(false);
    EXPECT_FALSE(field->lineEdit()->isEnabled());
    EXPECT_EQ(field->text(), QStringLiteral("kept"));
    other->setLocked(true);
    other->focusField();
    EXPECT_TRUE(other->lineEdit()->hasFocus());  // still in the Return chain
    QTest::keyClicks(other->lineEdit(), QStringLiteral("x"));
    EXPECT_TRUE(other->text().isEmpty());
}

TEST(AuthKit, ReturnInAFieldIsHandledThereOnly) {
    VarnuField field;
    QSignalSpy spy(&field, &VarnuField::submitted);
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    // Key_Enter is the keypad's key, a different code from Key_Return; each must submit once,
    // which gives 2.
    QTest::keyClick(field.lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(spy.count(), 2);
}

// While a form is busy its field is disabled and Qt hands the focus to the next control;
// when the answer comes back the focus is in the field again, so the next Return resubmits
// there instead of pressing whatever came after it. A field that was not focused stays so.
TEST(AuthKit, AFieldThatHeldTheFocusGetsItBackWhenEditableAgain) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new VarnuField;
    auto* other = new VarnuField;
    auto* after = new AuthTextButton(QStringLiteral("Back to sign in"));
    // Lets the button take keyboard focus, so there is somewhere for it to go when both fields are
    // disabled.
    after->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(field);
    column->addWidget(other);
    column->addWidget(after);
    window.show();
    QApplication::setActiveWindow(&window);
    // The focus checks below mean nothing in an inactive window, so the test stops here if it does
    // not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    field->focusField();
    field->setEditable(false);
    // With the second field disabled as well, the focus cannot simply rest in it, just as when a
    // whole form is busy.
    other->setEditable(false);
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    field->setEditable(true);
    other->setEditable(true);
    EXPECT_TRUE(field->lineEdit()->hasFocus());

    // Now the focus is elsewhere before the field is disabled, so enabling it again must not pull
    // the focus over.
    after->setFocus();
    field->setEditable(false);
    field->setEditable(true);
    EXPECT_TRUE(after->hasFocus());
}

TEST(AuthKit, TheColumnStays380WideAndATallScreenScrolls) {
    auto* content = new QWidget;
    // Taller than the 700 pixel shell, which forces the vertical scroll bar to have a range.
    content->setMinimumHeight(1500);
    AuthShell shell(QStringLiteral("Title."), nullptr, content);
    shell.resize(1400, 700);
    shell.show();
    QApplication::processEvents();
    EXPECT_EQ(shell.column()->width(), AuthShell::kColumnWidth);
    const QRect column = shell.column()->geometry();
    const int viewport = shell.scrollArea()->viewport()->width();
    // QRect::right() is the last pixel inside, hence the extra 1. A column of 380 in a viewport of
    // 1400 has left 510 and right 889, and 1400 - 889 - 1 is 510 again. An odd remainder cannot be
    // split evenly, so a difference of 1 is allowed.
    EXPECT_LE(std::abs(column.left() - (viewport - column.right() - 1)), 1);  // centred
    EXPECT_GT(shell.scrollArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(shell.subtitle().isEmpty());
}

}  // namespace
}  // namespace varnu
