#include "design/ui/PlainToolTips.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "design/ui/ElidedLabel.h"
#include "features/files/ui/FilesListView.h"

namespace varnu {
namespace {

// The tip label Qt shows, found the way a person would see it: a top-level tool tip.
QLabel* shownTip() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel*>(w);
    }
    return nullptr;
}

// Hovers `target` at `local` through the event path Qt itself uses for tool tips.
void hover(QWidget* target, QPoint local) {
    QHelpEvent help(QEvent::ToolTip, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &help);
}

class PlainToolTipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlainToolTips::install();
        ASSERT_TRUE(dir.isValid());
        // A large picture: a tip that loaded it would be at least its size.
        image = dir.filePath(QStringLiteral("big.png"));
        QImage(400, 300, QImage::Format_RGB32).save(image);
        // Rich text decodes entities in attribute values: the name needs no slash to name a
        // path, so it passes as a plain file name.
        QString path = image;
        path.replace(u'/', QStringLiteral("&#47;"));
        hostile = QStringLiteral("<img src=\"") + path + QStringLiteral("\">x");
    }
    void TearDown() override {
        QToolTip::hideText();
        if (QLabel* tip = shownTip())
            delete tip;
    }

    void expectPlain(const QString& text) {
        QLabel* tip = shownTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->textFormat(), Qt::PlainText);
        EXPECT_EQ(tip->text(), text);
        // The picture was never loaded: the tip is one line of text high.
        EXPECT_LT(tip->sizeHint().height(), 100);
        EXPECT_LT(tip->sizeHint().width(), 400 + tip->fontMetrics().horizontalAdvance(text));
    }

    QTemporaryDir dir;
    QString image;
    QString hostile;
};

TEST_F(PlainToolTipsTest, AWidgetsOwnTipShowsMarkupAsText) {
    QWidget widget;
    widget.resize(120, 40);
    widget.setToolTip(hostile);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    hover(&widget, QPoint(10, 10));
    expectPlain(hostile);

    // The same label, reused for the next tip, stays plain too.
    ElidedLabel label(QFont(), Role::Text, Qt::ElideMiddle);
    label.setFullText(QStringLiteral("<b>") + hostile + QString(200, u'y'));
    label.resize(60, 20);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    ASSERT_FALSE(label.toolTip().isEmpty());
    hover(&label, QPoint(5, 5));
    expectPlain(label.toolTip());
}

TEST_F(PlainToolTipsTest, AFileRowTipShowsTheHostsNameAsText) {
    FilesListView list;
    list.resize(300, 200);
    FSEntry folder;
    folder.name = hostile;
    folder.isDir = true;
    list.setEntries({folder}, FilesSort::name, QStringLiteral("/home/me"), std::nullopt);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    hover(list.viewport(), list.rowRect(hostile).center());
    expectPlain(QStringLiteral("Open ") + hostile);
}

}  // namespace
}  // namespace varnu
