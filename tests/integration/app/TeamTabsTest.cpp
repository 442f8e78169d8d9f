// The team and invites tabs in the main window against the development control plane: the
// roster with its role changes and confirmed removal, the invitation form, its receipt and
// the pending rows, a switch of organisation, and the invite codes with their quota.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QTest>

#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "devserver/TeamArea.h"
#include "features/settings/ui/SettingsButtons.h"
#include "features/settings/ui/SettingsDetail.h"
#include "features/settings/ui/SettingsInputs.h"
#include "features/team/ui/TeamControls.h"
#include "features/team/ui/TeamInvitations.h"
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
    QString roleOf(const QString& userId) {
        QWidget* row = find(QStringLiteral("member_") + userId);
        return row ? row->findChild<ThemedLabel*>("memberRole")->text() : QString();
    }
    // Opens a row's menu and picks the item named `action`.
    void pick(const QString& userId, const char* action) {
        QWidget* row = find(QStringLiteral("member_") + userId);
        ASSERT_TRUE(row);
        auto* button = row->findChild<TeamRowMenuButton*>();
        ASSERT_TRUE(button && button->isEnabled());
        button->click();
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
    ASSERT_TRUE(spinUntil([&] { return find("teamMemberList") != nullptr; }));
    EXPECT_TRUE(find(QStringLiteral("member_u_demo"))->findChild<QWidget*>("memberYou"));
    // One's own row has no menu; a member without a display name shows the address once.
    EXPECT_FALSE(find(QStringLiteral("member_u_demo"))->findChild<TeamRowMenuButton*>());
    QWidget* cy = find(QStringLiteral("member_u_cy"));
    EXPECT_EQ(cy->findChild<ThemedLabel*>("memberName")->text(), "cy@varnu.dev");
    EXPECT_FALSE(cy->findChild<QWidget*>("memberEmail"));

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
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("member_u_cy")) == nullptr; }));
    EXPECT_FALSE(dev::demo(*server).roleOf("u_cy", DemoState::kDemoAccountId));

    // Another organisation (the shell goes back to the dashboard): its own roster, and no
    // invitation form for a plain member.
    dev::demo(*server).user(DemoState::kDemoUserId)->currentAccountId = QStringLiteral("acc_side");
    test::runTask(services->model().reload());
    shell->openSettings(SettingsTab::team);
    ASSERT_TRUE(spinUntil([&] {
        return find("teamMemberList") && !find(QStringLiteral("member_u_bea")) &&
               find(QStringLiteral("member_u_demo"));
    }));
    EXPECT_FALSE(find("teamInvite")->isVisibleTo(detail()));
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
    ASSERT_TRUE(spinUntil([&] { return visible("revokeInvitation").size() == 3; }));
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
    auto* row = find(QStringLiteral("pending_") + id);
    ASSERT_TRUE(row);
    row->findChild<SettingsDestructiveButton*>("revokeInvitation")->click();
    ASSERT_TRUE(spinUntil([&] {
        return find(QStringLiteral("pending_") + id) == nullptr &&
               find("invitationReceipt") == nullptr;
    }));
    EXPECT_TRUE(spinUntil([&] { return visible("revokeInvitation").size() == 2; }));
}

TEST_F(TeamTabsTest, InviteCodesAreMintedWithinTheQuotaAndRevoked) {
    shell->openSettings(SettingsTab::invites);
    ASSERT_TRUE(spinUntil([&] { return find("inviteList") != nullptr; }));
    EXPECT_EQ(find<ThemedLabel>("invitesQuotaNumber")->text(), "3");
    EXPECT_EQ(find<ThemedLabel>("invitesCounts")->text(), "4 issued · 1 redeemed · 2 pending");
    // Only pending codes offer their actions.
    EXPECT_EQ(visible("inviteRevoke").size(), 2);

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
    visible<SettingsDestructiveButton>("inviteRevoke").last()->click();
    ASSERT_TRUE(spinUntil([&] { return find<ThemedLabel>("invitesQuotaNumber")->text() == "1"; }));
    EXPECT_TRUE(find("inviteComposer")->isVisibleTo(detail()));
}

}  // namespace
}  // namespace varnu
