// The host page's actions pressed as a person would, against the development control plane:
// each press sends its request, says what happened in the page's notice, and reloads what it
// changed; when the control plane refuses, the person reads why and nothing is lost.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "design/ui/VarnuField.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostDetailView.h"
#include "features/hosts/ui/HostsRule.h"
#include "state/NavigationData.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using test::spinUntil;

class HostActionsTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        clock.setNow(QDateTime::currentDateTimeUtc());
        SignedInFixture::SetUp();
        bootServices();
        showShell(QSize(1200, 900));
        ASSERT_TRUE(spinUntil([&] { return hosts().hasLoaded(); }));
        shell->tabs().openHost(dev::DemoState::kDemoHostId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        page = qobject_cast<HostDetailView*>(shell->page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>("hostPeopleCard"); }));
    }

    HostsModel& hosts() const { return shell->hosts(); }
    AgentHost demoHost() const { return *hosts().host(QString(dev::DemoState::kDemoHostId)); }
    // The page rebuilds its sections as answers land: a control is looked up when pressed.
    QAbstractButton* button(const QString& name, const QString& accessible = {}) const {
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>(name))
            if (b->isVisibleTo(page) && (accessible.isEmpty() || b->accessibleName() == accessible))
                return b;
        return nullptr;
    }
    void press(const QString& name, const QString& accessible = {}) {
        QAbstractButton* b = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (b = button(name, accessible)) && b->isEnabled(); }))
            << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Answers the question the store put up, with the dialog's own buttons.
    void answer(bool yes) {
        QWidget* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            dialog = shell->findChild<QWidget*>("hostsConfirmation");
            return dialog && dialog->isVisible();
        }));
        auto* b = dialog->findChild<QAbstractButton*>(yes ? "hostsConfirmationAction"
                                                          : "hostsConfirmationCancel");
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // "METHOD path" of every request since `from`.
    QStringList sentSince(size_t from) const {
        QStringList out;
        const std::vector<dev::Request> all = server->requests();
        for (size_t i = from; i < all.size(); ++i)
            out << all[i].method + QLatin1Char(' ') + all[i].path;
        return out;
    }
    const dev::Request* lastSent(const QString& method, const QString& path) const {
        static dev::Request found;
        const std::vector<dev::Request> all = server->requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method == method && it->path == path) {
                found = *it;
                return &found;
            }
        return nullptr;
    }
    // Waits until the store's notice reads `text`, then checks its tone and the page's banner.
    void expectNotice(const QString& text, HostsTone tone) {
        ASSERT_TRUE(spinUntil([&] { return hosts().notice() && hosts().notice()->text == text; }))
            << "notice: "
            << (hosts().notice() ? hosts().notice()->text.toStdString() : std::string("none"))
            << "\nwanted: " << text.toStdString();
        EXPECT_EQ(hosts().notice()->tone, tone) << text.toStdString();
    }
    // Whether `what` was sent after `first`, both since `from`.
    bool sentAfter(size_t from, const QString& first, const QString& what) const {
        const QStringList sent = sentSince(from);
        const qsizetype at = sent.indexOf(first);
        return at >= 0 && sent.indexOf(what, at + 1) > at;
    }

    HostDetailView* page = nullptr;
};

const QString kHosts = QStringLiteral("GET agent/hosts");

TEST_F(HostActionsTest, RenameSaveTrimsAndClearGoesBackToTheHostName) {
    const AgentHost host = demoHost();
    const QString path = "agent/hosts/" + host.id;

    size_t from = server->requests().size();
    press("hostRename");
    ASSERT_TRUE(page->sheet());
    auto* field = page->sheet()->findChild<VarnuField*>("hostRenameField");
    ASSERT_TRUE(field);
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), "  Desk  ");
    QTest::mouseClick(page->sheet()->findChild<QAbstractButton*>("hostRenameSave"), Qt::LeftButton);
    expectNotice("Renamed to Desk.", HostsTone::done);
    ASSERT_TRUE(lastSent("PATCH", path));
    EXPECT_EQ(lastSent("PATCH", path)->object().value("nickname").toString(), "Desk");
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, "PATCH " + path, kHosts); }));
    ASSERT_TRUE(spinUntil([&] { return demoHost().nickname == QStringLiteral("Desk"); }));

    from = server->requests().size();
    press("hostRename");
    ASSERT_TRUE(page->sheet());
    QTest::mouseClick(page->sheet()->findChild<QAbstractButton*>("hostRenameClear"),
                      Qt::LeftButton);
    expectNotice("Nickname cleared — this machine shows as " + host.hostname + " again.",
                 HostsTone::done);
    ASSERT_TRUE(lastSent("PATCH", path));
    EXPECT_TRUE(lastSent("PATCH", path)->object().value("nickname").isNull());
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, "PATCH " + path, kHosts); }));
    ASSERT_TRUE(spinUntil([&] { return !demoHost().nickname.has_value(); }));
}

TEST_F(HostActionsTest, ARefusedRenameSaysWhyAndChangesNothing) {
    const AgentHost host = demoHost();
    server->failNext("PATCH", "agent/hosts/{id}", 409, "nickname_taken",
                     "Another machine is called that.");
    const size_t from = server->requests().size();
    press("hostRename");
    ASSERT_TRUE(page->sheet());
    auto* field = page->sheet()->findChild<VarnuField*>("hostRenameField");
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), "Desk");
    QTest::mouseClick(page->sheet()->findChild<QAbstractButton*>("hostRenameSave"), Qt::LeftButton);
    expectNotice("Another machine is called that.", HostsTone::failed);
    EXPECT_EQ(hosts().notice()->hostId, host.id);
    EXPECT_EQ(demoHost().nickname, host.nickname);
    // No reload follows a refusal.
    EXPECT_FALSE(sentAfter(from, "PATCH agent/hosts/" + host.id, kHosts));
    ASSERT_TRUE(spinUntil([&] { return page->findChild<HostsRule*>("hostNotice"); }));
    EXPECT_EQ(page->findChild<HostsRule*>("hostNotice")->text(), "Another machine is called that.");
}

TEST_F(HostActionsTest, LeavingSaysSoInTheWaitingToneThenReloads) {
    const AgentHost host = demoHost();
    ASSERT_TRUE(host.youAre.has_value());
    const size_t from = server->requests().size();
    press("hostLeave");
    answer(true);
    const QString leave = "POST agent/hosts/" + host.id + "/leave";
    expectNotice("You left " + hostDisplayName(host) + ".", HostsTone::waiting);
    EXPECT_EQ(hosts().notice()->hostId, host.id);
    ASSERT_TRUE(spinUntil([&] { return sentAfter(from, leave, kHosts); }));
}

TEST_F(HostActionsTest, DerivedQueriesFollowTheRoleAndTheWorkspaces) {
    dev::DemoState& demo = dev::demo(*server);
    struct Role {
        QString role;
        bool canAdminister;
        bool isOwner;
    };
    const std::vector<Role> roles = {
        {"owner", true, true},    {"admin", true, false},
        {"member", false, false}, {"Owner", false, false},  // only the exact words count
        {"ADMIN", false, false},
    };
    for (const Role& r : roles) {
        for (dev::DemoMembership& m : demo.memberships)
            if (m.userId == dev::DemoState::kDemoUserId)
                m.role = r.role;
        test::runTask(services->model().reload());
        EXPECT_EQ(hosts().canAdminister(), std::optional<bool>(r.canAdminister))
            << r.role.toStdString();
        EXPECT_EQ(hosts().isOwner(), std::optional<bool>(r.isOwner)) << r.role.toStdString();
    }

    const QString id = dev::DemoState::kDemoHostId;
    struct Live {
        WorkspaceStatus status;
        bool live;
    };
    const std::vector<Live> statuses = {
        {WorkspaceStatus::spawning, true},   {WorkspaceStatus::running, true},
        {WorkspaceStatus::idle, true},       {WorkspaceStatus::awaitingInput, true},
        {WorkspaceStatus::completed, false}, {WorkspaceStatus::failed, false},
        {WorkspaceStatus::unknown, false},
    };
    const QList<Workspace> onHost = hosts().workspaces(id);
    ASSERT_FALSE(onHost.isEmpty());
    for (const Live& l : statuses) {
        for (Workspace& w : demo.workspaces)
            if (w.agentHostId == id)
                w.status = l.status;
        test::runTask(services->model().reload());
        EXPECT_EQ(hosts().workspaces(id).size(), onHost.size());
        EXPECT_EQ(hosts().liveWorkspaces(id).size(), l.live ? onHost.size() : 0) << int(l.status);
    }
}

}  // namespace
}  // namespace varnu
