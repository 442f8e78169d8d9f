/*
 * Builds confirmation sheets straight from SessionConfirmation values, without a model or
 * presenter, and checks their buttons, layout, texts and colours. Each sheet gets two callbacks,
 * one for a confirm with its keep-files flag and one for a cancel, and the tests record these in
 * an Answers value. The sheet only reports: it stays open after an answer, and closing it is left
 * to its owner. Sizes are read after the sheet has been shown and events have run, since the
 * layout is not settled before that.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextLayout>
#include <memory>

#include "core/features/session_controls/SessionFixtures.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/SheetButton.h"
#include "design/ui/SheetHost.h"
#include "features/session_controls/ui/SessionConfirmationSheet.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

using test::sessionContext;
using C = SessionCommand;
using S = WorkspaceStatus;
using Weight = SessionConfirmation::Paragraph::Weight;

// Dereferences the result of make() unchecked, so pass only commands and modes that do have a
// confirmation.
SessionConfirmation confirmationFor(C command, const QString& mode,
                                    SessionCommandIntent intent = SessionCommandIntent::standard) {
    return *SessionConfirmation::make(command, sessionContext(S::running, mode), intent);
}

// What a sheet reported: one entry per confirm in click order, true for keeping the files, and the
// number of cancels.
struct Answers {
    std::vector<bool> confirmed;
    int cancelled = 0;
};

// The callbacks hold a reference to `answers`, which must therefore outlive the sheet. The tests
// declare it first, so that it is destroyed last.
std::unique_ptr<SessionConfirmationSheet> sheetFor(const SessionConfirmation& confirmation,
                                                   Answers& answers) {
    auto sheet = std::make_unique<SessionConfirmationSheet>(
        confirmation, [&answers](bool keep) { answers.confirmed.push_back(keep); },
        [&answers] { ++answers.cancelled; });
    sheet->show();
    QApplication::processEvents();
    return sheet;
}

// findChildren() follows the object tree, not the screen, so the buttons are sorted by x. That
// position is relative to the parent widget, which makes the order meaningful only while all the
// buttons share one parent.
QStringList buttonsLeftToRight(QWidget& sheet) {
    QList<QAbstractButton*> buttons = sheet.findChildren<QAbstractButton*>();
    std::sort(buttons.begin(), buttons.end(),
              [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (QAbstractButton* b : buttons)
        names << b->objectName() + ":" + b->text();
    return names;
}

TEST(SessionConfirmationSheet, ShowsTheButtonsEachConfirmationOffers) {
    struct Case {
        SessionConfirmation confirmation;
        QStringList buttons;
        bool explanation;
        bool destructive;  // the primary action is drawn in the danger colour
    };
    // Kill on a worktree offers the third, keep-files button and its explanation, and a direct
    // session has neither. Restart on a worktree deletes it too but gives no such choice. The
    // keep-files delete is the one case whose primary button is not destructive.
    const std::vector<Case> cases = {
        {confirmationFor(C::kill, "worktree"),
         {"sessionConfirmationCancel:Cancel",
          "sessionConfirmationKeepFiles:Remove from list, keep files",
          "sessionConfirmationPrimary:Kill and delete the worktree"},
         true,
         true},
        {confirmationFor(C::kill, "direct"),
         {"sessionConfirmationCancel:Cancel", "sessionConfirmationPrimary:Kill"},
         false,
         true},
        {confirmationFor(C::restart, "worktree"),
         {"sessionConfirmationCancel:Cancel",
          "sessionConfirmationPrimary:Restart and delete the worktree"},
         false,
         true},
        {confirmationFor(C::del, "worktree", SessionCommandIntent::keepFiles),
         {"sessionConfirmationCancel:Cancel",
          "sessionConfirmationPrimary:Remove from list, keep files"},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirmation.title.toStdString());
        Answers answers;
        auto sheet = sheetFor(c.confirmation, answers);
        EXPECT_EQ(buttonsLeftToRight(*sheet), c.buttons);
        EXPECT_EQ(sheet->width(), 460);
        auto* title = sheet->findChild<QLabel*>("sessionConfirmationTitle");
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(), c.confirmation.title);
        // Titles can contain workspace names, and plain text keeps Qt from reading markup in them.
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
        EXPECT_EQ(sheet->findChildren<QLabel*>("sessionConfirmationParagraph").size(), 2);
        EXPECT_EQ(bool(sheet->findChild<QLabel*>("sessionConfirmationKeepFilesExplanation")),
                  c.explanation);
        auto* path = sheet->findChild<QPlainTextEdit*>("sessionConfirmationPath");
        ASSERT_TRUE(path);
        EXPECT_EQ(path->toPlainText(), "/home/dev/api");
        EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByMouse);
        // The buttons sit at the trailing edge, inside the 24-point inset.
        auto* primary = sheet->findChild<SheetButton*>("sessionConfirmationPrimary");
        ASSERT_TRUE(primary);
        EXPECT_EQ(primary->kind(),
                  c.destructive ? SheetButton::Kind::destructive : SheetButton::Kind::primary);
        // QRect::right() and bottom() are one less than the real edge, hence the extra 1. The
        // button has to end at 460 - 24 = 436 and leave 24 below it.
        EXPECT_EQ(primary->geometry().right() + 1, 460 - 24);
        EXPECT_EQ(sheet->height() - primary->geometry().bottom() - 1, 24);
        // Labels too long for one row wrap inside their buttons; none is cut off.
        for (QAbstractButton* b : sheet->findChildren<QAbstractButton*>()) {
            EXPECT_GE(b->x(), 24) << b->text().toStdString();
            // heightForWidth() is the height the wrapped label needs at this width; a lower button
            // would cut off a line.
            EXPECT_GE(b->height(), b->heightForWidth(b->width())) << b->text().toStdString();
        }
    }
}

TEST(SessionConfirmationSheet, ButtonsReportTheChoiceAndTheKeyboardOnlyCancels) {
    // A keep-files confirmation: the primary action still reports false; the presenter
    // adds what the confirmation itself keeps.
    SessionConfirmation keeping =
        confirmationFor(C::kill, "unknown", SessionCommandIntent::keepFiles);
    ASSERT_TRUE(keeping.primaryKeepsFiles);
    Answers answers;
    auto sheet = sheetFor(keeping, answers);
    // Return and Enter (on the keypad) are separate key codes, and neither may confirm a command
    // that can destroy files.
    QTest::keyClick(sheet.get(), Qt::Key_Return);
    QTest::keyClick(sheet.get(), Qt::Key_Enter);
    EXPECT_TRUE(answers.confirmed.empty());
    EXPECT_EQ(answers.cancelled, 0);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(answers.cancelled, 1);
    EXPECT_TRUE(sheet->isVisible()) << "the sheet never closes itself";
    QTest::mouseClick(sheet->findChild<QAbstractButton*>("sessionConfirmationPrimary"),
                      Qt::LeftButton);
    // The click still reports after the earlier Escape, as the sheet keeps no record of having
    // been answered.
    EXPECT_EQ(answers.confirmed, std::vector<bool>{false});

    Answers second;
    auto other = sheetFor(confirmationFor(C::del, "worktree"), second);
    QTest::mouseClick(other->findChild<QAbstractButton*>("sessionConfirmationKeepFiles"),
                      Qt::LeftButton);
    QTest::mouseClick(other->findChild<QAbstractButton*>("sessionConfirmationPrimary"),
                      Qt::LeftButton);
    QTest::mouseClick(other->findChild<QAbstractButton*>("sessionConfirmationCancel"),
                      Qt::LeftButton);
    // The keep-files button reported true, then the primary one false. The cancel is counted apart
    // and adds no entry.
    EXPECT_EQ(second.confirmed, (std::vector<bool>{true, false}));
    EXPECT_EQ(second.cancelled, 1);
    // Return on a focused button presses nothing either.
    other->findChild<QAbstractButton*>("sessionConfirmationPrimary")->setFocus();
    // Here the key goes to the button itself and not to the sheet, so the button's own key
    // handling is covered too. The count staying at 2 shows that nothing was pressed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(second.confirmed.size(), 2u);
}

TEST(SessionConfirmationSheet, WeightedParagraphsIndentBehindTheirBar) {
    // Restart on a worktree: a plain first paragraph and a data-loss second one.
    Answers answers;
    auto sheet = sheetFor(confirmationFor(C::restart, "worktree"), answers);
    const QList<QLabel*> paragraphs = sheet->findChildren<QLabel*>("sessionConfirmationParagraph");
    ASSERT_EQ(paragraphs.size(), 2);
    // Mapped to the sheet because a label's own x() would be relative to whatever widget it sits
    // in.
    const int plainX = paragraphs[0]->mapTo(sheet.get(), QPoint()).x();
    const int lossX = paragraphs[1]->mapTo(sheet.get(), QPoint()).x();
    EXPECT_EQ(plainX, 24);
    // The plain text starts at the 24 inset and the weighted text at 34, which leaves 10 for the
    // bar in front of it.
    EXPECT_EQ(lossX - plainX, 10);
    const QList<QWidget*> bars = sheet->findChildren<QWidget*>("sessionConfirmationBar");
    // One bar for two paragraphs: the plain one gets none.
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->height(), paragraphs[1]->height());
}

TEST(SessionConfirmationSheet, LongContentGrowsTallerNeverWider) {
    SessionConfirmation c = confirmationFor(C::kill, "worktree");
    Answers answers;
    auto plain = sheetFor(c, answers);
    // 27 characters repeated 8 times make a name of 216, far too long for one line at this width.
    c.title = QString("Kill “%1”?").arg(QString("a-very-long-workspace-name ").repeated(8));
    c.paragraphs[0].text = c.paragraphs[0].text.repeated(4);
    auto tall = sheetFor(c, answers);
    EXPECT_EQ(tall->width(), 460);
    // Asks for clearly more than one extra line, as both the title and the first paragraph have to
    // wrap further.
    EXPECT_GT(tall->height(), plain->height() + 80);
    auto* title = tall->findChild<QLabel*>("sessionConfirmationTitle");
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));

    // Without paragraphs and path, only their own margins go.
    c.paragraphs.clear();
    c.path.clear();
    // Drops the keep-files choice as well, so that its explanation cannot stand between the title
    // and the buttons.
    c.keepFiles.reset();
    auto bare = sheetFor(c, answers);
    EXPECT_FALSE(bare->findChild<QPlainTextEdit*>("sessionConfirmationPath"));
    auto* bareTitle = bare->findChild<QLabel*>("sessionConfirmationTitle");
    auto* cancel = bare->findChild<QAbstractButton*>("sessionConfirmationCancel");
    // Gap from the title's lower edge to the button's top: 12 + 24 = 36. Space left behind by a
    // removed paragraph or path would make it larger.
    EXPECT_EQ(cancel->y() - bareTitle->geometry().bottom() - 1, 12 + 24);
}

// Checks the shortening on its own first, then that the sheet shows the very same string. The font
// and the width of 408 passed here must therefore match what the sheet uses for its path.
TEST(SessionConfirmationSheet, ALongPathKeepsItsEndsInTwoLines) {
    const QFont font = VarnuFont::monospace(11);
    const QString shortPath = "/home/dev/api";
    // A path that fits comes back unchanged, without an ellipsis.
    EXPECT_EQ(SessionConfirmationSheet::fittedPath(shortPath, font, 408, 2), shortPath);
    const QString longPath =
        "/home/dev/" + QString("deeply/nested/").repeated(30) + "worktrees/feature-branch";
    const QString shown = SessionConfirmationSheet::fittedPath(longPath, font, 408, 2);
    EXPECT_TRUE(shown.contains(u'…'));
    EXPECT_TRUE(shown.startsWith("/home/dev/deeply"));
    EXPECT_TRUE(shown.endsWith("worktrees/feature-branch"));
    // The full path has 10 + 30 * 14 + 24 = 454 characters. The two tested ends and the ellipsis
    // come to just 41, so more than 60 means that the available room is used for more of the path.
    EXPECT_GT(shown.size(), 60);

    SessionConfirmation c = confirmationFor(C::del, "worktree");
    c.path = longPath;
    Answers answers;
    auto sheet = sheetFor(c, answers);
    auto* path = sheet->findChild<QPlainTextEdit*>("sessionConfirmationPath");
    EXPECT_EQ(path->toPlainText(), shown);
    // Two lines of text, with 2 to spare for rounding.
    EXPECT_LE(path->height(), 2 * QFontMetrics(path->font()).height() + 2);
}

TEST(SessionConfirmationSheet, RecoloursWhenTheThemeChanges) {
    test::ScopedTheme themed(false);
    // The card's surface, as its sheet host paints it over a window.
    QWidget window;
    window.resize(640, 520);
    window.show();
    // The card is handed to the host together with the window, so the test does not delete it.
    auto* card = new SessionConfirmationSheet(
        confirmationFor(C::kill, "direct"), [](bool) {}, [] {});
    SheetHost host(&window, card, {});
    // Reads one pixel of the rendered card, 6 in from its left edge at mid-height. That is within
    // the 24 inset, where no text or button can cover the surface colour. The geometry is read
    // again on each call, in case the card has moved.
    auto background = [&] {
        const QRect r = card->geometry();
        return window.grab().toImage().pixelColor(r.left() + 6, r.center().y());
    };
    EXPECT_EQ(background(), Palette::light().bgElev);
    themed.appearance.setDark(true);
    // Lets the theme change and the repaint it causes be handled before the next grab.
    QApplication::processEvents();
    EXPECT_EQ(background(), Palette::dark().bgElev);
}

}  // namespace
}  // namespace varnu
