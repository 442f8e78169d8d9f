#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "features/files/ui/FilesCrumbBar.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

const QString kDeep = QStringLiteral("/home/developer/projects/varnu-demo/src/features/files/ui");

// A deep path in a bar from narrow to wide: every crumb keeps its whole name, no two crumbs
// overlap, and the folder shown sits wholly in view. (Squeezed crumbs painted their names
// over each other in a narrow files pane.)
TEST(FilesCrumbBar, CrumbsKeepTheirNamesAndTheFolderShownStaysInViewAtEveryWidth) {
    test::ScopedTheme theme;
    QWidget window;
    auto* bar = new FilesCrumbBar(&window);
    bar->setCrumbs(FilesPath::crumbs(kDeep), true, {});
    window.show();
    for (const int width : {40, 120, 200, 320, 560, 1200}) {
        SCOPED_TRACE(width);
        window.resize(width, 40);
        bar->setGeometry(0, 0, width, bar->height());
        QCoreApplication::processEvents();
        const QList<QAbstractButton*> crumbs = bar->buttons();
        ASSERT_EQ(crumbs.size(), 9);
        int previousRight = -1;
        for (QAbstractButton* crumb : crumbs) {
            const int needs = crumb->fontMetrics().horizontalAdvance(crumb->text());
            EXPECT_GE(crumb->width(), needs) << crumb->text().toStdString();
            EXPECT_GE(crumb->x(), previousRight) << crumb->text().toStdString();
            previousRight = crumb->geometry().right() + 1;
        }
        const QRect shown(crumbs.back()->mapTo(bar->viewport(), QPoint(0, 0)),
                          crumbs.back()->size());
        if (width >= crumbs.back()->width()) {
            EXPECT_TRUE(bar->viewport()->rect().contains(shown))
                << "the folder shown sits at " << shown.x() << ".." << shown.right();
        }
    }
    // A bar already on screen, narrow, handed a deeper path: the new crumbs keep their names
    // too and the folder shown is in view (the crumbs came squeezed over each other).
    bar->setCrumbs(FilesPath::crumbs(QStringLiteral("/srv")), false, {});
    window.resize(200, 40);
    bar->setGeometry(0, 0, 200, bar->height());
    QCoreApplication::processEvents();
    bar->setCrumbs(FilesPath::crumbs(kDeep), true, {});
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    {
        const QList<QAbstractButton*> crumbs = bar->buttons();
        ASSERT_EQ(crumbs.size(), 9);
        for (QAbstractButton* crumb : crumbs) {
            EXPECT_TRUE(crumb->isVisibleTo(bar)) << crumb->text().toStdString();
            EXPECT_GE(crumb->width(), crumb->fontMetrics().horizontalAdvance(crumb->text()))
                << crumb->text().toStdString();
        }
        const QRect shown(crumbs.back()->mapTo(bar->viewport(), QPoint(0, 0)),
                          crumbs.back()->size());
        EXPECT_TRUE(bar->viewport()->rect().contains(shown))
            << "the folder shown sits at " << shown.x() << ".." << shown.right();
    }
    // A shorter path after a long one starts at the leading edge again.
    bar->setCrumbs(FilesPath::crumbs(QStringLiteral("/srv")), false, {});
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->buttons().size(), 2);
    EXPECT_EQ(bar->buttons().front()->mapTo(bar->viewport(), QPoint(0, 0)).x(), 0);
}

// Crumbs the model refuses are greyed and say why; the others open their folder.
TEST(FilesCrumbBar, RefusedCrumbsAreGreyedAndTheOthersOpenTheirFolder) {
    test::ScopedTheme theme;
    FilesCrumbBar bar;
    QSignalSpy opened(&bar, &FilesCrumbBar::opened);
    bar.setCrumbs(FilesPath::crumbs(QStringLiteral("/srv/app/src")), false,
                  [](const FilesCrumb& c) { return c.path.startsWith("/srv/app"); });
    bar.resize(400, bar.height());
    bar.show();
    QCoreApplication::processEvents();
    const QList<QAbstractButton*> crumbs = bar.buttons();
    ASSERT_EQ(crumbs.size(), 4);
    EXPECT_FALSE(crumbs[1]->isEnabled());
    EXPECT_EQ(crumbs[1]->toolTip(), "/srv is outside this project");
    EXPECT_EQ(crumbs[2]->toolTip(), "/srv/app");
    QTest::mouseClick(crumbs[1], Qt::LeftButton);
    EXPECT_EQ(opened.count(), 0);
    QTest::mouseClick(crumbs[2], Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), "/srv/app");
}

}  // namespace
}  // namespace varnu
