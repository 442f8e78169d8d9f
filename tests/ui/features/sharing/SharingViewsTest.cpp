// The sharing views offscreen: the share dialog's one grant at a time and what it does with
// each answer, the share control's count and readers list, and the gallery of the dialog, the
// readers list and the shared pane in light and dark.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "core/features/sharing/FakeSharesCalls.h"
#include "design/ui/VarnuField.h"
#include "features/conversation/ConversationModel.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "features/sharing/ui/SharedConversationPane.h"
#include "features/sharing/ui/TranscriptShareControl.h"
#include "features/sharing/ui/TranscriptShareDialog.h"
#include "support/GalleryFixture.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"
#include "support/SourcePaths.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using test::shareOf;

// One share dialog with its model, fake calls and manual clock. Without withCalls the model has
// nothing to send through, which it reports as signed out. The dialog is declared after the model
// it uses, so it is destroyed first.
struct DialogScene {
    explicit DialogScene(bool withCalls = true) {
        if (withCalls)
            model.setCalls(fake.calls());
    }
    // Closing is seen only as a count: the callback raises dismissed and the dialog stays alive,
    // so a test can still question it afterwards. A second call replaces the first dialog.
    TranscriptShareDialog* make() {
        dialog = std::make_unique<TranscriptShareDialog>("w1", "fix login", model,
                                                         [this] { ++dismissed; });
        dialog->show();
        return dialog.get();
    }
    // Sends real key presses, which add to what the field already holds. Clear the field first to
    // replace an address.
    void type(const QString& text) { QTest::keyClicks(dialog->emailField()->lineEdit(), text); }
    test::ManualClock clock;
    test::FakeSharesCalls fake{clock};
    TranscriptSharesModel model{clock};
    std::unique_ptr<TranscriptShareDialog> dialog;
    int dismissed = 0;
};

TEST(TranscriptShareDialog, SendsOnceAndClosesOnlyWhenGranted) {
    test::ScopedTheme theme;
    DialogScene scene;
    TranscriptShareDialog* d = scene.make();
    EXPECT_FALSE(d->shareButton()->isLive());  // nothing typed
    // Spaces do not count as an address, so the button stays dead just as with an empty field.
    scene.type("   ");
    EXPECT_FALSE(d->shareButton()->isLive());
    // Return with only spaces: the model's own sentence, nothing sent.
    QTest::keyClick(d->emailField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(d->failure(), TranscriptSharesModel::kEmptyAddress);
    EXPECT_TRUE(scene.fake.sent.isEmpty());

    // The field now holds three spaces and the address, yet the request checked below carries the
    // address alone: the spaces are trimmed before sending.
    scene.type("nobody@x.io");
    // The failure is tied to the exact text of the request: workspace, address and scope. A grant
    // to another address or with another scope would not meet it.
    scene.fake.fail("grant w1 nobody@x.io from_now", APIError(404, "viewer_not_found"));
    QTest::mouseClick(d->shareButton(), Qt::LeftButton);
    QTest::mouseClick(d->shareButton(), Qt::LeftButton);  // double click: one grant
    EXPECT_TRUE(d->isBusy());
    EXPECT_EQ(d->failure(), std::nullopt);  // cleared as the send starts
    scene.clock.advance(1s);
    // Compares the whole list, so the second click of the pair would show up as a second entry.
    EXPECT_EQ(scene.fake.sent, QStringList{"grant w1 nobody@x.io from_now"});
    ASSERT_TRUE(d->failure());
    EXPECT_TRUE(d->failure()->startsWith("Nobody at nobody@x.io"));
    EXPECT_TRUE(d->findChild<HostsRule*>("shareFailure"));
    // A refused grant leaves the sheet up, with the reason in it.
    EXPECT_EQ(scene.dismissed, 0);

    // Clicking a scope row's text chooses it.
    QWidget* whole = d->findChild<QWidget*>("scope_whole");
    ASSERT_TRUE(whole);
    // Aims at the middle of the row, away from its left edge, so the text itself has to take the
    // click.
    QTest::mouseClick(whole, Qt::LeftButton, {}, QPoint(whole->width() / 2, whole->height() / 2));
    EXPECT_EQ(d->scope(), TranscriptShareScope::whole);

    // Empties the field, as typing would otherwise add to the refused address.
    d->emailField()->setText(QString());
    scene.type("ada@varnu.dev");
    QTest::keyClick(d->emailField()->lineEdit(), Qt::Key_Return);
    // The first second brings the answer to the grant, which starts the reload of the readers; the
    // next one answers that.
    scene.clock.advance(1s);
    scene.clock.advance(1s);  // the readers reload before the sheet closes
    EXPECT_EQ(scene.fake.sent.last(), "readers w1");
    EXPECT_EQ(scene.dismissed, 1);
}

// The Share button is dead while the address is empty or a grant runs: a real click on it
// sends nothing and says nothing.
TEST(TranscriptShareDialog, ShareIsDeadWhileEmptyOrSending) {
    test::ScopedTheme theme;
    DialogScene scene;
    TranscriptShareDialog* d = scene.make();
    // Return on an empty field sets a failure sentence, but a click on the dead button must leave
    // no trace.
    QTest::mouseClick(d->shareButton(), Qt::LeftButton);
    EXPECT_FALSE(d->shareButton()->isEnabled());
    EXPECT_EQ(d->failure(), std::nullopt);
    EXPECT_FALSE(d->isBusy());

    scene.type("ada@varnu.dev");
    EXPECT_TRUE(d->shareButton()->isEnabled());
    QTest::mouseClick(d->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(d->isBusy());
    EXPECT_FALSE(d->shareButton()->isEnabled());
    // Lands while the first grant is unanswered. The count below is taken after the answer, so a
    // grant queued for later would be caught too.
    QTest::mouseClick(d->shareButton(), Qt::LeftButton);
    scene.clock.advance(1s);
    EXPECT_EQ(scene.fake.sent.count("grant w1 ada@varnu.dev from_now"), 1);
}

// A grant the model never sent is not a success: the sheet stays up and says why.
TEST(TranscriptShareDialog, AGrantNotSentKeepsTheSheetOpen) {
    test::ScopedTheme theme;
    {
        // No calls are given to the model, so a grant ends without anything being sent.
        DialogScene signedOut(false);
        TranscriptShareDialog* d = signedOut.make();
        signedOut.type("ada@varnu.dev");
        QTest::mouseClick(d->shareButton(), Qt::LeftButton);
        // Nothing was sent, so there is no answer for the clock to bring; the result comes through
        // the event loop, with a limit of 1000 ms.
        test::spinUntil([&] { return !d->isBusy(); }, 1000);
        EXPECT_EQ(signedOut.dismissed, 0);
        EXPECT_EQ(d->failure(), TranscriptSharesModel::kSignedOut);
    }
    DialogScene scene;
    // Another grant of the same workspace is already on its way.
    auto first =
        test::startTask(scene.model.grant("w1", "bob@varnu.dev", TranscriptShareScope::whole));
    // The clock has not moved since the first grant started, so that one is still unanswered when
    // this dialog sends.
    TranscriptShareDialog* d = scene.make();
    scene.type("ada@varnu.dev");
    QTest::mouseClick(d->shareButton(), Qt::LeftButton);
    test::spinUntil([&] { return !d->isBusy(); }, 1000);
    EXPECT_EQ(scene.dismissed, 0);
    EXPECT_EQ(d->failure(), TranscriptSharesModel::kGrantInFlight);
    // Lets the first grant finish while the scene it runs on still exists.
    scene.clock.advance(2s);
    EXPECT_TRUE(first->done);
}

TEST(TranscriptShareControl, CountsAndListsTheReaders) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    test::FakeSharesCalls fake{clock};
    TranscriptSharesModel model{clock};
    model.setCalls(fake.calls());
    QWidget window;
    window.resize(600, 400);
    // Starts from a count of 0, which gives the "Nobody" tooltip until the readers have been
    // loaded.
    auto* control = new TranscriptShareControl("w1", "fix login", 0, model, &window);
    window.show();
    EXPECT_EQ(control->toolTip(), "Nobody is reading this conversation. Share it, read-only.");
    EXPECT_EQ(control->accessibleName(), "Share this conversation");

    TranscriptShare reader = shareOf("s1", "w1", "accepted");
    reader.viewer = TranscriptSharePerson{"u_ada", "ada@varnu.dev", QStringLiteral("Ada")};
    TranscriptShare invited = shareOf("s2", "w1", "pending");
    invited.viewer = TranscriptSharePerson{"u_bob", "bob@varnu.dev", std::nullopt};
    // Filled before the click, because opening the list is what loads the readers.
    fake.readers["w1"] = {reader, invited};
    QTest::mouseClick(control, Qt::LeftButton);
    TranscriptShareWatchers* list = control->list();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->findChild<QWidget*>("readersNote"));  // "Loading…"
    clock.advance(1s);
    // The pending invitation counts as well: one accepted and one pending make 2.
    EXPECT_EQ(control->count(), 2);
    EXPECT_EQ(control->toolTip(), "2 people are reading this conversation");
    ASSERT_TRUE(list->findChild<QWidget*>("reader_s1"));
    EXPECT_EQ(list->findChild<QWidget*>("reader_s1")->toolTip(), "ada@varnu.dev");

    // A failed revoke shows its sentence; the row stays.
    fake.fail("end s1", APIError(500, "boom"));
    // Each row has a button named "revoke", so it is looked up inside the row and not in the whole
    // list.
    auto* revoke = list->findChild<QWidget*>("reader_s1")->findChild<HostsButton*>("revoke");
    QTest::mouseClick(revoke, Qt::LeftButton);
    clock.advance(1s);
    ASSERT_TRUE(list->failure());
    EXPECT_TRUE(list->findChild<HostsRule*>("readersFailure"));

    // "Share with someone…" swaps the list for the dialog.
    QTest::mouseClick(list->findChild<HostsButton*>("shareWithSomeone"), Qt::LeftButton);
    // The list goes through the event loop, not within the click, so the test has to wait for it.
    test::spinUntil([&] { return !control->list(); }, 1000);
    EXPECT_TRUE(control->dialog());

    // Not this person's readers: the control goes.
    fake.fail("readers w1", APIError(403, "not_owner"));
    // Loads the readers directly, with the list already closed, to show that the control itself
    // reacts to the refusal.
    auto load = test::startTask(model.loadWatchers("w1"));
    clock.advance(1s);
    EXPECT_TRUE(load->done);
    EXPECT_FALSE(control->isVisible());
}

// While a revoke runs its button is dead: a second click on it sends nothing more.
TEST(TranscriptShareControl, ARevokeUnderWayIsNotSentTwice) {
    test::ScopedTheme theme;
    test::ManualClock clock;
    test::FakeSharesCalls fake{clock};
    TranscriptSharesModel model{clock};
    model.setCalls(fake.calls());
    QWidget window;
    window.resize(600, 400);
    auto* control = new TranscriptShareControl("w1", "fix login", 0, model, &window);
    window.show();
    TranscriptShare reader = shareOf("s1", "w1", "accepted");
    reader.viewer = TranscriptSharePerson{"u_ada", "ada@varnu.dev", QStringLiteral("Ada")};
    fake.readers["w1"] = {reader};
    QTest::mouseClick(control, Qt::LeftButton);
    clock.advance(1s);
    TranscriptShareWatchers* list = control->list();
    ASSERT_TRUE(list);
    // Looks the button up afresh every time, since a change in the model may rebuild the rows and
    // leave an old pointer dangling. Gives null when the row is gone.
    auto revokeButton = [&] {
        QWidget* row = list->findChild<QWidget*>("reader_s1");
        return row ? row->findChild<HostsButton*>("revoke") : nullptr;
    };
    ASSERT_TRUE(revokeButton());
    QTest::mouseClick(revokeButton(), Qt::LeftButton);
    ASSERT_TRUE(revokeButton());
    EXPECT_FALSE(revokeButton()->isEnabled());
    QTest::mouseClick(revokeButton(), Qt::LeftButton);
    // Counted before the clock moves, so the request goes out with the first click. The second
    // count, after the answer, would catch one sent late.
    EXPECT_EQ(fake.sent.count("end s1"), 1);
    clock.advance(1s);
    EXPECT_EQ(fake.sent.count("end s1"), 1);
}

// ---- gallery --------------------------------------------------------------------------------

QByteArray recordedPage(int count) {
    // Wraps the first count recorded events as one transcript page. Asking for more than were
    // recorded gives all of them. A file that cannot be opened fails the test but still yields a
    // page with no events, since a fatal assertion cannot be used in a function that returns a
    // value.
    QFile file(test::sourcePath(QStringLiteral("tools/devserver/fixtures/transcript.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray all = QJsonDocument::fromJson(file.readAll()).array();
    QJsonArray events;
    for (int i = 0; i < count && i < all.size(); ++i)
        events.append(all.at(i));
    return QJsonDocument(QJsonObject{{"type", "transcript_page"},
                                     {"body", QJsonObject{{"events", events}, {"reset", true}}}})
        .toJson(QJsonDocument::Compact);
}

class SharingGallery : public test::GalleryFixture {
protected:
    SharingGallery() : GalleryFixture(QStringLiteral("gallery-sharing")) {}
};

TEST_P(SharingGallery, DialogReadersAndPane) {
    test::ManualClock clock;
    test::FakeSharesCalls fake{clock};
    TranscriptSharesModel model{clock};
    model.setCalls(fake.calls());

    TranscriptShareDialog dialog("w1", "Fix the login redirect loop on Safari", model, {});
    dialog.emailField()->setText(QStringLiteral("nobody@x.io"));
    fake.fail("grant w1 nobody@x.io from_now", APIError(404, "viewer_not_found"));
    // Sends without a click, so the dialog need not be shown; the refusal arrives with the next
    // second.
    dialog.submit();
    clock.advance(1s);
    // The failure line has been added since the dialog was built, so the size is worked out again
    // to make room for it.
    dialog.adjustSize();
    save(dialog, "share-dialog", {"Their Varnu email", "How far back", "From now on"});

    TranscriptShare reading = shareOf("s1", "w1", "accepted");
    reading.scope = "whole";
    reading.viewer =
        TranscriptSharePerson{"u_ada", "ada@varnu.dev", QStringLiteral("Ada Lovelace")};
    TranscriptShare invited = shareOf("s2", "w1", "pending");
    invited.viewer = TranscriptSharePerson{"u_bob", "bob@varnu.dev", std::nullopt};
    TranscriptShare paused = shareOf("s3", "w1", "suspended");
    paused.suspendedReason = "agent_unreachable";
    paused.viewer = TranscriptSharePerson{"u_cy", "cy@varnu.dev", QStringLiteral("Cy")};
    // Three readers in different standings: accepted, pending without a name, and suspended with a
    // reason.
    fake.readers["w1"] = {reading, invited, paused};
    TranscriptShareWatchers list("w1", model, {});
    // The list asks for its readers when it is built; until this step it has no rows to draw.
    clock.advance(1s);
    list.adjustSize();
    save(list, "share-readers", {"Reading this conversation", "Ada Lovelace", "Revoke"});

    TranscriptShare share = shareOf("s9", "w9", "accepted");
    share.workspace = SharedConversationFacts{"Fix the login redirect loop", "claude-code",
                                              WorkspaceStatus::running, "h1"};
    SharedConversationPane pane(share, {}, clock);
    pane.resize(900, 600);
    pane.show();
    pane.conversation().show();
    // The conversation is shown and attached before the recorded page goes in.
    pane.conversation().setAttached(true);
    pane.conversation().ingest(recordedPage(12));
    save(pane, "shared-pane", {"Read only", "shared by Ada"});

    // Changes the local share after the first pane was built, and a second pane is made from it to
    // show the blocked look.
    share.blockedReason = "session_not_live";
    SharedConversationPane stopped(share, {}, clock);
    stopped.resize(900, 400);
    stopped.show();
    save(stopped, "shared-pane-blocked", {"This conversation has stopped for now"});
}

// Bool runs the test with false and true. There is no name function here, so the two runs are told
// apart by a number.
INSTANTIATE_TEST_SUITE_P(Themes, SharingGallery, ::testing::Bool());

}  // namespace
}  // namespace varnu
