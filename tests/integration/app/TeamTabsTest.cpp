// The team and invites tabs in the main window against the development control plane: the
// roster with its role changes and confirmed removal, the invitation form, its receipt and
// the pending rows, a switch of organisation, and the invite codes with their quota.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "devserver/TeamArea.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/team/ui/InviteList.h"
#include "features/team/ui/TeamControls.h"
#include "features/team/ui/TeamInvitations.h"
#include "features/team/ui/TeamMemberList.h"
#include "features/team/ui/TeamPendingList.h"
#include "features/team/ui/TeamTab.h"
#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"
#include "support/TeamSeed.h"

namespace varnu {
namespace {

using dev::DemoState;
using test::spinUntil;

class TeamTabsTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        test::seedTeamGallery(*server);
        bootServices();
        showShell(QSize(1200, 900));
    }
    SettingsDetail* detail() const { return qobject_cast<SettingsDetail*>(shell->page()); }
    template <typename T = QWidget>
    T* find(const QString& name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return detail() ? detail()->findChild<T*>(name) : nullptr;
    }
    template <typename T = QWidget>
    QList<T*> visible(const QString& name) const {
        QList<T*> out;
        // Widgets added to a shown page are shown on the next turn.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (T* w : detail()->findChildren<T*>(name))
            if (w->isVisibleTo(detail()))
                out << w;
        return out;
    }
    TeamMemberList* members() const { return find<TeamMemberList>("teamMemberList"); }
    InviteList* invites() const { return find<InviteList>("inviteList"); }
    TeamPendingList* pending() const { return find<TeamPendingList>("pendingList"); }
    // The rows of the invite list that offer Revoke.
    QList<int> revokeRows() const {
        QList<int> rows;
        for (int row = 0; row < invites()->count(); ++row)
            for (const PaintedListPart& part : invites()->partsOf(row))
                if (part.name == "Revoke")
                    rows << row;
        return rows;
    }
    // The member's row, or -1 while it is not listed.
    int rowOf(const QString& userId) const {
        TeamMemberList* list = members();
        return list ? list->indexOf(userId) : -1;
    }
    QString roleOf(const QString& userId) {
        const int row = rowOf(userId);
        return row < 0 ? QString() : members()->members()[std::size_t(row)].role;
    }
    // Opens a row's menu with a click on its actions control and picks the item `action`.
    void pick(const QString& userId, const char* action) {
        const int row = rowOf(userId);
        ASSERT_GE(row, 0);
        const QList<PaintedListPart> parts = members()->partsOf(row);
        ASSERT_EQ(parts.size(), 1);
        ASSERT_TRUE(parts[0].enabled);
        EXPECT_EQ(parts[0].toolTip, "Change what " + members()->members()[std::size_t(row)].email +
                                        " can do, or remove them");
        QTest::mouseClick(members(), Qt::LeftButton, {}, parts[0].rect.center());
        QMenu* menu = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (menu = find<QMenu>("memberActions")) != nullptr; }));
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_TRUE(item) << action;
        item->trigger();
        menu->close();
    }
    QWidget* alert() const {
        for (QWidget* w : shell->findChildren<QWidget*>("settingsAlert"))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    void saveShot(const QString& name) {
        const QString out =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("settings-gallery");
        QDir().mkpath(out);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QImage shot = shell->grab().toImage();
        EXPECT_GT(test::distinctColours(shot), 8) << name.toStdString();
        shot.save(out + u'/' + name + QStringLiteral(".png"));
    }
};

TEST_F(TeamTabsTest, RolesChangeFromTheRowMenuAndRemovalWaitsForTheConfirmation) {
    shell->openSettings(SettingsTab::team);
    ASSERT_TRUE(spinUntil([&] { return members() != nullptr; }));
    EXPECT_TRUE(members()->isVisible());
    EXPECT_GT(members()->height(), 0);
    // One's own row has no menu; a member without a display name shows the address once.
    EXPECT_TRUE(members()->partsOf(rowOf("u_demo")).isEmpty());
    EXPECT_TRUE(members()->members()[std::size_t(rowOf("u_demo"))].isSelf);
    EXPECT_EQ(TeamMemberList::shownName(members()->members()[std::size_t(rowOf("u_cy"))]),
              "cy@varnu.dev");

    pick("u_bea", "makeAdmin");
    ASSERT_TRUE(spinUntil([&] { return roleOf("u_bea") == "admin"; }));
    EXPECT_EQ(dev::demo(*server).roleOf("u_bea", DemoState::kDemoAccountId), "admin");

    // Cancel calls nothing; Remove takes the member off the roster.
    pick("u_cy", "remove");
    ASSERT_TRUE(spinUntil([&] { return alert() != nullptr; }));
    alert()->findChild<QAbstractButton*>("settingsAlertCancel")->click();
    ASSERT_TRUE(spinUntil([&] { return alert() == nullptr; }));
    EXPECT_TRUE(dev::demo(*server).roleOf("u_cy", DemoState::kDemoAccountId));
    pick("u_cy", "remove");
    ASSERT_TRUE(spinUntil([&] { return alert() != nullptr; }));
    alert()->findChild<QAbstractButton*>("settingsAlertAction")->click();
    ASSERT_TRUE(spinUntil([&] { return members() && rowOf("u_cy") < 0; }));
    EXPECT_FALSE(dev::demo(*server).roleOf("u_cy", DemoState::kDemoAccountId));

    // Another organisation (the shell goes back to the dashboard): its own roster, and no
    // invitation form for a plain member.
    dev::demo(*server).user(DemoState::kDemoUserId)->currentAccountId = QStringLiteral("acc_side");
    test::runTask(services->model().reload());
    shell->openSettings(SettingsTab::team);
    ASSERT_TRUE(spinUntil([&] { return members() && rowOf("u_bea") < 0 && rowOf("u_demo") >= 0; }));
    EXPECT_FALSE(find("teamInvite")->isVisibleTo(detail()));
}

// The busy row's spinner goes as the change ends, not on some later turn: a spinner only
// scheduled for deletion would still be reported, and the next change would show it and lose it.
TEST_F(TeamTabsTest, TheBusyRowsSpinnerGoesAsTheChangeEnds) {
    shell->openSettings(SettingsTab::team);
    ASSERT_TRUE(spinUntil([&] { return members() != nullptr && rowOf("u_bea") >= 0; }));
    const QPointer<TeamMemberList> list = members();
    pick("u_bea", "makeAdmin");
    ASSERT_TRUE(spinUntil([&] { return list && list->spinner() != nullptr; }));
    EXPECT_TRUE(list->spinner()->isVisible());
    // Done: the row's actions control is back and live. No deferred deletion has run since
    // (events are processed here without an event loop).
    ASSERT_TRUE(spinUntil([&] {
        const int row = list ? list->indexOf("u_bea") : -1;
        if (row < 0)
            return false;
        const QList<PaintedListPart> parts = list->partsOf(row);
        return !parts.isEmpty() && parts[0].enabled;
    }));
    EXPECT_EQ(list->spinner(), nullptr);
    EXPECT_TRUE(list->findChildren<QWidget*>("memberBusy").isEmpty());
}

TEST_F(TeamTabsTest, AnInvitationShowsItsReceiptAndItsPendingRowUntilRevoked) {
    shell->openSettings(SettingsTab::team);
    ASSERT_TRUE(spinUntil([&] { return find("teamMemberList") != nullptr; }));
    auto* send = find<SettingsInkButton>("sendInvite");
    auto* field = find<VarnuField>("inviteEmail");
    QTest::keyClicks(field->lineEdit(), "   ");
    EXPECT_FALSE(send->isLive());  // only spaces
    QTest::keyClicks(field->lineEdit(), "sam@varnu.dev ");
    EXPECT_TRUE(send->isLive());
    auto* group = find<TeamInviteGroup>("teamInvite");
    group->setInviteRole(AccountRole::admin);
    EXPECT_EQ(find<TeamRoleBox>("inviteRole")->text(), "Admin");
    EXPECT_TRUE(find<ThemedLabel>("inviteRoleAside")->text().startsWith("An admin manages"));
    send->click();
    ASSERT_TRUE(spinUntil([&] { return find("invitationReceipt") != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return pending() && pending()->count() == 3; }));
    EXPECT_TRUE(pending()->isVisible());
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(find<TeamRoleBox>("inviteRole")->text(), "Admin");
    saveShot(QStringLiteral("settings-team-receipt-light"));

    find<SettingsQuietButton>("copyInvitationLink")->click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("https://varnu.dev/invitations/"));
    ASSERT_TRUE(find("invitationCopied"));
    clock.advance(std::chrono::milliseconds(1599));
    QApplication::processEvents();
    EXPECT_TRUE(find("invitationCopied"));
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return find("invitationCopied") == nullptr; }));

    // Revoking the invitation just made takes its row and its receipt away.
    const QString id = dev::teamArea(*server).invitations.back().id;
    const int row = pending()->indexOf(id);
    ASSERT_GE(row, 0);
    const QList<PaintedListPart> revoke = pending()->partsOf(row);
    ASSERT_EQ(revoke.size(), 1);
    EXPECT_EQ(revoke[0].name, "Revoke");
    QTest::mouseClick(pending(), Qt::LeftButton, {}, revoke[0].rect.center());
    ASSERT_TRUE(spinUntil(
        [&] { return pending()->indexOf(id) < 0 && find("invitationReceipt") == nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return pending()->count() == 2; }));
}

TEST_F(TeamTabsTest, InviteCodesAreMintedWithinTheQuotaAndRevoked) {
    shell->openSettings(SettingsTab::invites);
    ASSERT_TRUE(spinUntil([&] { return find("inviteList") != nullptr; }));
    EXPECT_EQ(find<ThemedLabel>("invitesQuotaNumber")->text(), "3");
    EXPECT_EQ(find<ThemedLabel>("invitesCounts")->text(), "4 issued · 1 redeemed · 2 pending");
    // Only pending codes offer their actions.
    ASSERT_TRUE(spinUntil([&] { return invites() && invites()->count() == 4; }));
    EXPECT_TRUE(invites()->isVisible());
    EXPECT_GT(invites()->height(), 0);
    EXPECT_EQ(revokeRows().size(), 2);
    // Copy link puts the code's link on the clipboard and reads "Copied" for 1.6 s.
    const int pending = revokeRows().first();
    const QList<PaintedListPart> actions = invites()->partsOf(pending);
    ASSERT_EQ(actions.first().name, "Copy link");
    QTest::mouseClick(invites(), Qt::LeftButton, {}, actions.first().rect.center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *invites()->invite(pending).shareUrl);
    EXPECT_TRUE(invites()->isShowingCopied(pending));
    clock.advance(std::chrono::milliseconds(1600));
    ASSERT_TRUE(spinUntil([&] { return !invites()->isShowingCopied(pending); }));

    auto* note = find<SettingsFieldRow>("inviteDraftNote");
    note->field()->lineEdit()->setFocus();
    QTest::keyClicks(note->field()->lineEdit(), QString(200, u'n'));
    EXPECT_EQ(note->text(), QString(120, u'n'));
    auto* mint = find<SettingsInkButton>("inviteMint");
    EXPECT_EQ(mint->title(), "Create link");
    mint->click();
    ASSERT_TRUE(spinUntil([&] { return find("mintOutcome") != nullptr; }));
    ASSERT_TRUE(spinUntil([&] { return find<ThemedLabel>("invitesQuotaNumber")->text() == "2"; }));
    EXPECT_TRUE(note->text().isEmpty());
    EXPECT_EQ(dev::teamArea(*server).inviteCodes[DemoState::kDemoUserId].invites.front().note,
              QString(120, u'n'));
    saveShot(QStringLiteral("settings-invites-minted-light"));

    // Spend the rest: the composer gives way, the outcome stays.
    auto* email = find<SettingsFieldRow>("inviteDraftEmail");
    email->field()->lineEdit()->setFocus();
    QTest::keyClicks(email->field()->lineEdit(), "x");
    EXPECT_EQ(mint->title(), "Send invite");
    email->setText({});
    Q_EMIT email->edited({});
    for (const char* expected : {"1", "0"}) {
        find<SettingsInkButton>("inviteMint")->click();
        ASSERT_TRUE(
            spinUntil([&] { return find<ThemedLabel>("invitesQuotaNumber")->text() == expected; }));
    }
    EXPECT_FALSE(find("inviteComposer")->isVisibleTo(detail()));
    EXPECT_TRUE(find("invitesExhausted")->isVisibleTo(detail()));
    EXPECT_TRUE(find("mintOutcome"));

    // Revoking a pending code gives it back.
    const int last = revokeRows().last();
    const QList<PaintedListPart> parts = invites()->partsOf(last);
    EXPECT_EQ(parts.last().toolTip,
              "The code stops working, and the invite goes back to your quota.");
    QTest::mouseClick(invites(), Qt::LeftButton, {}, parts.last().rect.center());
    ASSERT_TRUE(spinUntil([&] { return find<ThemedLabel>("invitesQuotaNumber")->text() == "1"; }));
    EXPECT_TRUE(find("inviteComposer")->isVisibleTo(detail()));
}

}  // namespace
}  // namespace varnu
