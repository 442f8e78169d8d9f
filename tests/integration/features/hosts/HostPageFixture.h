#pragma once

// The demo host's page in the signed-in shell, against the development control plane, with
// what a test needs to press its controls as a person would and to read what went over the
// wire after.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "design/ui/VarnuField.h"
#include "devserver/DemoState.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostDetailView.h"
#include "features/hosts/ui/HostPeopleList.h"
#include "features/hosts/ui/HostsMenuBox.h"
#include "features/shell/TabsModel.h"
#include "features/shell/ui/Sidebar.h"
#include "features/shell/ui/SidebarListView.h"
#include "state/NavigationData.h"
#include "support/SignedInFixture.h"

namespace varnu::test {

class HostPageFixture : public SignedInFixture {
protected:
    void SetUp() override {
        clock.setNow(QDateTime::currentDateTimeUtc());
        SignedInFixture::SetUp();
        beforeBoot();
        bootServices();
        showShell(QSize(1200, 900));
        ASSERT_TRUE(spinUntil([&] { return hosts().hasLoaded(); }));
        shell->tabs().openHost(dev::DemoState::kDemoHostId);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        page = qobject_cast<HostDetailView*>(shell->page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(spinUntil([&] { return page->findChild<QWidget*>("hostPeopleCard"); }));
    }
    // Set-up the server holds before the app starts.
    virtual void beforeBoot() {}

    HostsModel& hosts() const { return shell->hosts(); }
    AgentHost demoHost() const { return *hosts().host(QString(dev::DemoState::kDemoHostId)); }
    // A member of the demo organisation with nothing on any host yet.
    void addMember(const QString& id, const QString& email,
                   std::optional<QString> name = std::nullopt) {
        dev::DemoState& demo = dev::demo(*server);
        dev::DemoUser u;
        u.id = id;
        u.email = email;
        u.password = dev::DemoState::kDemoPassword;
        u.displayName = std::move(name);
        u.currentAccountId = QString(dev::DemoState::kDemoAccountId);
        demo.users.push_back(u);
        demo.memberships.push_back({dev::DemoState::kDemoAccountId, id, QStringLiteral("member")});
    }

    // The page rebuilds its sections as answers land: a control is looked up when pressed.
    QAbstractButton* button(const QString& name, const QString& accessible = {}) const {
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>(name))
            if (b->isVisibleTo(page) && (accessible.isEmpty() || b->accessibleName() == accessible))
                return b;
        return nullptr;
    }
    // A control painted in a row of the people list, by what assistive technology reads of it
    // ("Approve ada@varnu.dev"): the list, the row and the control.
    struct PaintedControl {
        HostPeopleList* list = nullptr;
        int row = -1;
        int part = -1;
        PaintedListPart face;
    };
    std::optional<PaintedControl> painted(const QString& accessible) const {
        for (HostPeopleList* list : page->findChildren<HostPeopleList*>()) {
            if (!list->isVisibleTo(page))
                continue;
            for (int row = 0; row < list->count(); ++row) {
                const QList<PaintedListPart> parts = list->partsOf(row);
                for (qsizetype i = 0; i < parts.size(); ++i)
                    if (parts[i].name == accessible)
                        return PaintedControl{list, row, int(i), parts[i]};
            }
        }
        return std::nullopt;
    }
    // Whether a control shows: a button by object and accessible name, or a painted one.
    bool control(const QString& name, const QString& accessible) const {
        return button(name, accessible) || painted(accessible);
    }
    void press(const QString& name, const QString& accessible = {}) {
        QAbstractButton* b = nullptr;
        std::optional<PaintedControl> p;
        ASSERT_TRUE(spinUntil([&] {
            if ((b = button(name, accessible)))
                return b->isEnabled();
            p = accessible.isEmpty() ? std::nullopt : painted(accessible);
            return p && p->face.enabled;
        })) << name.toStdString()
            << " " << accessible.toStdString();
        if (b) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
        // A painted control acts on a click, as a button does.
        QTest::mouseClick(p->list, Qt::LeftButton, {}, p->face.rect.center());
    }
    // The question on screen. A sheet that was answered is hidden at once but deleted only
    // once the event loop gets back to it, so an earlier card can still be among the children.
    QWidget* dialog() const {
        for (QWidget* d : shell->findChildren<QWidget*>("hostsConfirmation"))
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Answers the question the store put up, with the dialog's own buttons.
    void answer(bool yes) {
        QWidget* d = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (d = dialog()) != nullptr; }));
        auto* b = d->findChild<QAbstractButton*>(yes ? "hostsConfirmationAction"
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
    std::optional<dev::Request> lastSent(const QString& method, const QString& path) const {
        const std::vector<dev::Request> all = server->requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method == method && it->path == path)
                return *it;
        return std::nullopt;
    }
    // Waits until the store's notice reads `text`, then checks its tone.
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
    // Whether `requests` went out in this order since `from` (others may come between).
    bool sentInOrder(size_t from, const QStringList& requests) const {
        const QStringList sent = sentSince(from);
        qsizetype at = -1;
        for (const QString& r : requests)
            if ((at = sent.indexOf(r, at + 1)) < 0)
                return false;
        return true;
    }

    VarnuField* field(const QString& name) const {
        VarnuField* f = nullptr;
        EXPECT_TRUE(spinUntil([&] { return (f = page->findChild<VarnuField*>(name)) != nullptr; }))
            << name.toStdString();
        return f;
    }
    void type(const QString& name, const QString& text) {
        VarnuField* f = field(name);
        ASSERT_TRUE(f);
        f->lineEdit()->clear();
        QTest::keyClicks(f->lineEdit(), text);
    }
    // Picks `shown` in the manual mapping's person menu, once the candidates have come.
    void choose(const QString& shown) {
        QAction* pick = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            auto* box = page->findChild<HostsMenuBox*>("hostMappingPerson");
            if (!box)
                return false;
            QTest::mouseClick(box, Qt::LeftButton);
            // Menus that were closed are deleted only once the event loop gets back to them.
            QMenu* menu = nullptr;
            for (QMenu* m : page->findChildren<QMenu*>("hostMappingMenu"))
                if (m->isVisible())
                    menu = m;
            if (!menu)
                return false;
            for (QAction* a : menu->actions())
                if (a->text() == shown)
                    pick = a;
            if (pick)
                pick->trigger();
            menu->close();
            return pick != nullptr;
        })) << shown.toStdString();
        ASSERT_TRUE(spinUntil([&] {
            auto* box = page->findChild<HostsMenuBox*>("hostMappingPerson");
            return box && box->choice() == shown;
        })) << shown.toStdString();
    }
    // The sidebar's agents list, as the person switched to it.
    SidebarListView* agentsList() const {
        auto* sidebar = shell->findChild<Sidebar*>("sidebar");
        sidebar->setMode(SidebarMode::agents);
        return sidebar->list();
    }
    // The item of the `index`th invitation in the agents list as shown, or -1.
    static qsizetype invitationRule(const SidebarListView& list, qsizetype index) {
        const auto& items = list.list().items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].kind == SidebarItem::Kind::rule && items[i].index == index)
                return i;
        return -1;
    }
    // The pointer comes to rest at `at` on the list and presses there as a person does, the
    // event loop running between press and release; it stays there after.
    static void click(SidebarListView& list, QPoint at) {
        QTest::mouseMove(list.viewport(), at);
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
        test::runEventsFor(120);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
    }
    // Accepts the user's `index`th invitation with a click on its Accept in the agents list.
    void pressInvitation(qsizetype index) {
        SidebarListView* list = agentsList();
        qsizetype rule = -1;
        ASSERT_TRUE(spinUntil([&] { return (rule = invitationRule(*list, index)) >= 0; }));
        const QRect accept = list->partRect(rule, SidebarListView::Action::ruleAction);
        ASSERT_TRUE(list->viewport()->rect().contains(accept));
        click(*list, accept.center());
    }

    HostDetailView* page = nullptr;
};

inline const QString kHostsList = QStringLiteral("GET agent/hosts");

}  // namespace varnu::test
