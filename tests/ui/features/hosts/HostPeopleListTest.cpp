// The people of a host as one painted list: each row's buttons follow its status, act on the
// row they are painted in, are off while the row's change runs, and reach assistive
// technology with the same names the buttons had; a row mapped to root or waiting for
// approval says so under it, and is painted taller for it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>

#include "features/hosts/ui/HostPeopleList.h"
#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

AgentUserRow person(const QString& id, const QString& email, std::optional<QString> name,
                    const QString& unix, qint64 uid, const QString& status) {
    AgentUserRow r;
    r.id = id;
    r.userId = "u_" + id;
    r.email = email;
    r.displayName = std::move(name);
    r.unixUsername = unix;
    r.unixUid = uid;
    r.status = status;
    return r;
}

class HostPeopleListTest : public ::testing::Test {
protected:
    HostPeopleListTest() {
        rows = {person("1", "ada@varnu.dev", QStringLiteral("Ada Admin"), "ada", 1001, "pending"),
                person("2", "grace@varnu.dev", std::nullopt, "root", 0, "active"),
                person("3", "lin@varnu.dev", QStringLiteral("Lin"), "lin", 1003, "disabled")};
    }
    std::unique_ptr<HostPeopleList> make(bool buttons) {
        auto list = std::make_unique<HostPeopleList>(
            rows, buttons, [this](const AgentUserRow& r) { return busy.contains(r.id); },
            [this](PeopleRights::Op op, const AgentUserRow& r) {
                acted << PeopleRights::title(op) + ' ' + r.email;
            });
        list->resize(640, list->heightForWidth(640));
        list->show();
        QApplication::processEvents();
        return list;
    }
    QStringList names(const HostPeopleList& list, int row) const {
        QStringList out;
        for (const PaintedListPart& p : list.partsOf(row))
            out << p.name + (p.enabled ? "" : " (off)");
        return out;
    }

    test::ScopedTheme themed{false};
    QList<AgentUserRow> rows;
    QSet<QString> busy;
    QStringList acted;
};

TEST_F(HostPeopleListTest, EachRowOffersTheButtonsOfItsStatusAndActsOnItsOwnRow) {
    const auto list = make(true);
    ASSERT_TRUE(list->isVisible());
    EXPECT_GT(list->height(), 0);
    for (int row = 0; row < list->count(); ++row) {
        QStringList expected;
        for (PeopleRights::Op op : PeopleRights::buttons(rows[row].status))
            expected << PeopleRights::title(op) + ' ' + rows[row].email;
        EXPECT_FALSE(expected.isEmpty()) << row;
        EXPECT_EQ(names(*list, row), expected) << row;
    }
    // A click on the second control of the last row acts on that row alone.
    const QList<PaintedListPart> parts = list->partsOf(2);
    ASSERT_GE(parts.size(), 1);
    QTest::mouseClick(list.get(), Qt::LeftButton, {}, parts.back().rect.center());
    EXPECT_EQ(acted, QStringList{parts.back().name});
    // The row every control is painted in is the row hit there.
    for (int row = 0; row < list->count(); ++row)
        for (const PaintedListPart& p : list->partsOf(row))
            EXPECT_EQ(list->rowAt(p.rect.center()), row) << p.name.toStdString();

    // While a row's change runs its buttons are off: a click does nothing.
    busy = {"1"};
    list->update();
    acted.clear();
    for (const PaintedListPart& p : list->partsOf(0)) {
        EXPECT_FALSE(p.enabled) << p.name.toStdString();
        QTest::mouseClick(list.get(), Qt::LeftButton, {}, p.rect.center());
    }
    EXPECT_TRUE(acted.isEmpty());
    EXPECT_TRUE(list->partsOf(1).front().enabled);

    // A busy row's buttons are wider (a spinner); the rows around it keep their own places,
    // however the rows were painted before ("Remove" is drawn by one face for every row).
    busy.clear();
    QList<QRect> before;
    for (const PaintedListPart& p : list->partsOf(1))
        before << p.rect;
    busy = {"3"};
    list->grab();
    QList<QRect> after;
    for (const PaintedListPart& p : list->partsOf(1))
        after << p.rect;
    EXPECT_EQ(after, before);

    // Without the right to administer, rows have no buttons.
    const auto reader = make(false);
    for (int row = 0; row < reader->count(); ++row)
        EXPECT_TRUE(reader->partsOf(row).isEmpty()) << row;
}

TEST_F(HostPeopleListTest, WarningsUnderARowArePaintedAndRead) {
    const auto list = make(true);
    // Waiting for approval, mapped to root, neither: a warning adds a line under its row.
    EXPECT_EQ(HostPeopleList::rulesOf(rows[0]).size(), 1);
    EXPECT_TRUE(HostPeopleList::rulesOf(rows[0]).front().contains("varnu-agent join"));
    EXPECT_EQ(HostPeopleList::rulesOf(rows[1]).size(), 1);
    EXPECT_TRUE(HostPeopleList::rulesOf(rows[1]).front().startsWith("Mapped to root."));
    EXPECT_TRUE(HostPeopleList::rulesOf(rows[2]).isEmpty());
    EXPECT_GT(list->rowRect(0).height(), list->rowRect(2).height() + 20);
    EXPECT_GT(list->rowRect(1).height(), list->rowRect(2).height() + 20);
    // The warning's lines are painted below the row's buttons: the row's lower part has ink.
    const QRect row = list->rowRect(1);
    const QImage lower =
        list->grab(QRect(row.left(), row.top() + row.height() / 2, row.width(), row.height() / 2))
            .toImage();
    EXPECT_GT(test::distinctColours(lower), 3);

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list.get());
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->childCount(), 3);
    QAccessibleInterface* ada = face->child(0);
    EXPECT_EQ(ada->text(QAccessible::Name), "Ada Admin, " + PeopleRights::statusLabel("pending"));
    EXPECT_TRUE(ada->text(QAccessible::Description).contains("ada@varnu.dev"));
    EXPECT_TRUE(ada->text(QAccessible::Description).contains("ada · uid 1001"));
    EXPECT_TRUE(face->child(1)->text(QAccessible::Description).contains("Mapped to root."));
    // Its buttons, pressed through assistive technology, act as a click does.
    ASSERT_EQ(ada->childCount(), list->partsOf(0).size());
    QAccessibleInterface* first = ada->child(0);
    EXPECT_EQ(first->role(), QAccessible::PushButton);
    EXPECT_EQ(first->text(QAccessible::Name), list->partsOf(0).front().name);
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(acted, QStringList{list->partsOf(0).front().name});
}

// The list follows the store in place: the same people with some rows changed (a name, the
// UNIX user named in a waiting row's note, a root mapping that is no longer root, a status
// with other buttons), then the same people in another order. Each time it paints exactly
// as a list made with those rows.
TEST_F(HostPeopleListTest, AListFollowedToNewRowsPaintsAsOneMadeWithThem) {
    const auto list = make(true);
    list->grab();
    QList<AgentUserRow> changed = rows;
    changed[0].unixUsername = "adam";
    changed[1].unixUsername = "grace";
    changed[1].unixUid = 1002;
    changed[2].displayName = QStringLiteral("Lin Lee");
    changed[2].status = "active";
    const QList<AgentUserRow> reordered = {changed[2], changed[0], changed[1]};
    for (const QList<AgentUserRow>& next : {changed, reordered}) {
        list->follow(next, true, [this](PeopleRights::Op op, const AgentUserRow& r) {
            acted << PeopleRights::title(op) + ' ' + r.email;
        });
        list->resize(640, list->heightForWidth(640));
        QApplication::processEvents();
        rows = next;
        const auto fresh = make(true);
        ASSERT_EQ(list->size(), fresh->size());
        // Neither has the keyboard: a new window may take it, and its ring would differ.
        fresh->clearFocus();
        list->clearFocus();
        EXPECT_EQ(list->grab().toImage(), fresh->grab().toImage())
            << next.front().email.toStdString();
        for (int row = 0; row < list->count(); ++row)
            EXPECT_EQ(names(*list, row), names(*fresh, row)) << row;
    }
    EXPECT_GT(list->rowRect(0).height(), 0);
    EXPECT_TRUE(list->isVisible());
}

}  // namespace
}  // namespace varnu
