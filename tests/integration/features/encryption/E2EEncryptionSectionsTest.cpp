/*
 * Exercises a model of end-to-end encryption state, and the widget that shows it, against a
 * simulated control plane. A test scripts what the server will answer, calls the model or presses
 * a control, and then reads the model's state, the pin store or the widget tree. Key reads and
 * host pins go through separate stores, so a test can break one without the other. Replies have to
 * be scripted before the call that consumes them, and pins written directly to the store reach the
 * model at its next load. The last test doubles as a preview window that can be kept open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "design/ui/BillingHairline.h"
#include "design/ui/SheetHost.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "e2e/ui/HostTrustDialog.h"
#include "features/encryption/E2EEncryptionSectionsModel.h"
#include "features/encryption/ui/E2EEncryptionSections.h"
#include "integration/e2e/E2EControlPlane.h"
#include "support/RecordingSecretStore.h"
#include "support/RenderChecks.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

using Occasion = HostTrustPrompt::Occasion::Kind;
using RegKind = E2EDeviceRegistry::Registration::Kind;

// Members are destroyed in reverse order of declaration, so the model goes first, while the
// registry, the pins and the host list it was built from still exist. Keep the model last when
// adding members.
class E2EEncryptionSectionsTest : public test::E2EControlPlaneFixture {
protected:
    // The base set-up runs first because the clock, the store and the API used here come from it.
    // The registry is built before the model, since the model's services are made from it.
    void SetUp() override {
        test::E2EControlPlaneFixture::SetUp();
        // A fixed instant, set before the registry and the model are handed the clock, so that
        // what they do at construction already sees it.
        clock.setNow(QDateTime(QDate(2026, 6, 1), QTime(12, 0), QTimeZone::utc()));
        keyStore.memory = store;
        registry = std::make_unique<E2EDeviceRegistry>(keyStore, VarnuKeychain::service(), clock);
        // Hosts are passed as a function that reads the member when called. A test can therefore
        // assign hosts after set-up, and the model sees the new list the next time it asks.
        model = std::make_unique<E2EEncryptionSectionsModel>(E2EEncryptionSectionsModel::Services{
            *registry, pins, E2EEncryptionCalls::live(*registry, trust, *api), clock,
            [this] { return hosts; }});
    }
    QString fp(const QString& host = "h1") { return hostKeys[host].fingerprint; }
    // Runs the verification until its task has finished, so a test can look at verifying() or
    // verifyNotice() on the next line without spinning.
    void verify(const QString& host = "h1") { test::runTask(model->startVerification(host)); }
    void confirm(const HostTrustPrompt& prompt) { test::runTask(model->confirm(prompt)); }

    test::RecordingSecretStore keyStore;  // the device key; can refuse reads
    // Opened on the store itself and not on keyStore, so refusing a read of the device key leaves
    // the pins readable.
    HostTrustStore pins{store, VarnuKeychain::service(), clock};
    HostTrustService trust{pins};
    std::unique_ptr<E2EDeviceRegistry> registry;
    QList<AgentHost> hosts;
    std::unique_ptr<E2EEncryptionSectionsModel> model;
};

// Registration starts as never: loading reads the key but sends nothing. The server is told to
// accept the device before registerNow() runs.
TEST_F(E2EEncryptionSectionsTest, LoadingReadsTheKeyAndRegisterNowRegistersIt) {
    model->load();
    ASSERT_TRUE(model->identity());
    EXPECT_EQ(model->registration().kind, RegKind::never);
    EXPECT_TRUE(model->pins().empty());

    acceptDevice();
    // Started and not run to its end, because the busy state between the request and its answer is
    // what the next line looks at.
    auto registering = test::startTask(model->registerNow());
    EXPECT_TRUE(model->registering());  // until the control plane answers
    ASSERT_TRUE(test::spinUntil([&] { return registering->done; }));
    EXPECT_FALSE(model->registering());
    EXPECT_EQ(model->registration().kind, RegKind::registered);
    // One POST over the whole test: load() did not register by itself, and registerNow() did so
    // once.
    EXPECT_EQ(bodies("POST", "me/devices/pubkey").size(), 1);

    // A key that cannot be read is simply not shown.
    keyStore.refuseReadOf << DeviceKeyStore::kAccount;
    // A second registry and model are built because the first pair has already read the identity.
    // Only a pair that starts after the refusal shows what a failed first read leads to.
    E2EDeviceRegistry locked(keyStore, VarnuKeychain::service(), clock);
    E2EEncryptionSectionsModel lockedModel({locked, pins,
                                            E2EEncryptionCalls::live(locked, trust, *api), clock,
                                            [] { return QList<AgentHost>{}; }});
    lockedModel.load();
    EXPECT_FALSE(lockedModel.identity());
}

// Runs four attempts on one model: a matching pin, a differing pin, a failed key request and a key
// document without its x25519 entry. The first two open a prompt and the last two leave a notice.
TEST_F(E2EEncryptionSectionsTest, VerifyingAgainAsksForTheComparisonOrSaysWhyNot) {
    AgentHost h1;
    h1.id = "h1";
    h1.hostname = "build-box";
    h1.nickname = "Build box";
    hosts = {h1};

    // Still trusted: the first-use form, named by the host's nickname.
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    // The pin was written behind the model's back, so it is loaded before the verification begins.
    model->load();
    publish("h1");
    trustRecord(true, fp());
    verify();
    ASSERT_TRUE(model->verifying());
    EXPECT_EQ(model->verifying()->occasion.kind, Occasion::firstUse);
    // The nickname wins over the hostname here: the host has both, and the label is Build box, not
    // build-box.
    EXPECT_EQ(model->verifying()->hostLabel, "Build box");
    model->cancelVerification();

    // The published key no longer matches the pin: the key-changed form against the pin.
    pins.record("h1", QString(64, u'a'), PinnedHost::Origin::thisMac);
    model->load();
    publish("h1");
    // The trust record holds the fingerprint that is published, so the one thing that disagrees is
    // the local pin of sixty-four letters a. That pin alone has to turn the prompt into the
    // key-changed form.
    trustRecord(true, fp());
    verify();
    ASSERT_TRUE(model->verifying());
    EXPECT_EQ(model->verifying()->occasion.kind, Occasion::keyChanged);
    EXPECT_EQ(model->verifying()->occasion.previous, QString(64, u'a'));
    model->cancelVerification();

    // Unreachable keys: a notice and no dialog; the next attempt clears the notice first.
    server->failNext("GET", kPubkey, 500, "internal", "boom");
    verify();
    EXPECT_FALSE(model->verifying());
    // The sentence carries both parts of the scripted error, its code internal and its message
    // boom, and not the status 500.
    EXPECT_EQ(model->verifyNotice(),
              "Couldn't reach that machine's keys: internal: boom. Try again in a moment.");
    // Starts from the complete key document and takes one entry out, so the missing x25519 key is
    // the sole reason for the notice below.
    QJsonObject noKey = keysOf("h1");
    noKey.remove("x25519");
    publish("h1", noKey);
    verify();
    EXPECT_TRUE(model->verifyNotice()->startsWith("That machine hasn't published"));
}

TEST_F(E2EEncryptionSectionsTest, ConfirmationOutcomesCloseOrKeepTheDialog) {
    model->load();
    publish("h1");
    trustRecord(false);
    verify();
    ASSERT_TRUE(model->verifying());
    // Copied by value, because verifying() is emptied by the dismissal below and this same prompt
    // is confirmed once more after that.
    const HostTrustPrompt prompt = *model->verifying();

    // A key that changed meanwhile keeps the dialog open with its error; Escape-like
    // dismissal keeps the error, Cancel forgets it.
    respond("POST", kTrust, dev::Response::error(409, "fingerprint_mismatch"));
    // This refusal and the next are both status 409, so the model has to go by the error code:
    // fingerprint_mismatch keeps the prompt open, while host_has_no_x25519_key_yet closes it.
    confirm(prompt);
    EXPECT_TRUE(model->verifying());
    EXPECT_FALSE(model->verifyBusy());
    EXPECT_EQ(model->verifyError(),
              "This host's key changed while the dialog was open. Close this and verify again.");
    model->dismissVerification();
    EXPECT_FALSE(model->verifying());
    EXPECT_TRUE(model->verifyError());
    model->cancelVerification();
    EXPECT_FALSE(model->verifyError());

    // No key any more: the dialog closes with a notice.
    respond("POST", kTrust, dev::Response::error(409, "host_has_no_x25519_key_yet"));
    confirm(prompt);
    EXPECT_FALSE(model->verifying());
    EXPECT_EQ(model->verifyNotice(), "That machine no longer has an encryption key published.");

    // Pinned: the dialog closes and the list shows the new pin, compared here.
    publish("h1");
    trustRecord(false);
    verify();
    ASSERT_TRUE(model->verifying());
    // The server answers with the fingerprint the prompt was opened for, so the confirmation goes
    // through and the pin is written.
    acceptTrust(fp());
    confirm(*model->verifying());
    EXPECT_FALSE(model->verifying());
    // Stops the test if the pin is missing, since at() on the next line needs the entry to exist.
    ASSERT_EQ(model->pins().count("h1"), 1u);
    EXPECT_EQ(model->pins().at("h1").origin, PinnedHost::Origin::thisMac);
}

// Cancel (or closing the dialog) while the confirmation is on its way declines it: the
// answer that arrives afterwards pins nothing, as the gate does.
TEST_F(E2EEncryptionSectionsTest, AConfirmationAnsweredAfterCancelPinsNothing) {
    // The second round depends on the first having pinned nothing, because both use h1 and the
    // same stores. Should a pin slip through, the message on the count below tells which way of
    // closing let it.
    for (const bool byCancel : {true, false}) {
        model->load();
        publish("h1");
        trustRecord(false);
        verify();
        ASSERT_TRUE(model->verifying());
        // The control plane would record it, but its answer is held until after the close.
        server->scriptNext(
            "POST", kTrust,
            dev::Script{
                dev::Response::json(QJsonObject{
                    {"ok", true}, {"fingerprint", fp()}, {"confirmedAt", "2026-01-01T12:00:00Z"}}),
                dev::Script::kHeld,
                {},
                {}});
        auto confirming = test::startTask(model->confirm(*model->verifying()));
        // Waits until the request has reached the server, so that the close happens with the
        // answer outstanding and not before anything was sent. The log is not reset between
        // rounds, so the count to wait for is 1 in the first round and 2 in the second.
        ASSERT_TRUE(test::spinUntil(
            [&] { return server->log().count("POST me/hosts/h1/trust") == (byCancel ? 1 : 2); }));
        if (byCancel)
            model->cancelVerification();
        else
            model->dismissVerification();
        // The answer is let go only now, after the close; released earlier, it could complete the
        // confirmation in the ordinary way.
        server->releaseHeld();
        ASSERT_TRUE(test::spinUntil([&] { return confirming->done; }));
        EXPECT_FALSE(model->verifyBusy());
        EXPECT_FALSE(model->verifying());
        // Both the store and the model's copy are checked: a pin could be written without the list
        // showing it, or the reverse.
        EXPECT_EQ(pins.allPins().count("h1"), 0u) << (byCancel ? "cancel" : "dismiss");
        EXPECT_EQ(model->pins().count("h1"), 0u);
    }
}

// The sections as a person sees them.
class E2EEncryptionSectionsViewTest : public E2EEncryptionSectionsTest {
protected:
    // The base set-up has to come first, since it creates the model that the view is built on. The
    // window is left hidden, which lets a test record pins or refuse key reads before anything is
    // shown.
    void SetUp() override {
        E2EEncryptionSectionsTest::SetUp();
        window.resize(720, 1400);
        view = new E2EEncryptionSections(*model, &window);
        view->setGeometry(0, 0, 720, 1400);
    }
    void show() {
        window.show();
        QApplication::processEvents();
    }
    // Searches the tree afresh on each call, because a reload can replace the row widgets and
    // leave kept pointers dangling.
    QList<QWidget*> rows() const {
        return view->findChildren<QWidget*>(QStringLiteral("e2ePinRow"));
    }

    // Owns the view as its child. As a member of the derived fixture it is destroyed before the
    // base's members, so the view is gone before the model it reads.
    QWidget window;
    E2EEncryptionSections* view = nullptr;
};

// Goes from an unreadable key and no pins to one pin and then three. The refusal is in place
// before show(), so the reading state is what first appears.
TEST_F(E2EEncryptionSectionsViewTest, TheKeyShowsOnceReadAndTheHostsBoxHasRulesOnlyBetweenRows) {
    keyStore.refuseReadOf << DeviceKeyStore::kAccount;
    show();
    auto* reading = view->findChild<QWidget*>(QStringLiteral("e2eReadingKey"));
    EXPECT_TRUE(reading->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("e2eRegistrationRow"))->isVisible());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("e2eNoPins"))->isVisible());

    keyStore.refuseReadOf.clear();
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    model->load();
    EXPECT_FALSE(reading->isVisible());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("e2eRegisterNow"))->isVisible());
    ASSERT_EQ(rows().size(), 1);
    auto* box = view->findChild<QWidget*>(QStringLiteral("e2ePinsBox"));
    // Rules stand between rows, so one row has none; the three rows further down have two.
    EXPECT_TRUE(box->findChildren<BillingHairline*>().isEmpty());

    pins.record("h2", fp("h2"), PinnedHost::Origin::account);
    pins.record("h3", QString(64, u'c'), PinnedHost::Origin::thisMac);
    model->load();
    // Looked up again after the reload, because the earlier box may have been replaced together
    // with its rows.
    box = view->findChild<QWidget*>(QStringLiteral("e2ePinsBox"));
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(box->findChildren<BillingHairline*>().size(), 2);
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("e2eNoPins"))->isVisible());
}

// The key's footnote says where it lives on this computer: the desktop's keyring.
TEST_F(E2EEncryptionSectionsViewTest, TheSectionsSpeakOfThisComputersKeyring) {
    // Puts a pin row on the page so that its wording is among the texts checked, beside the
    // footnote of the key.
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    show();
    model->load();
    const QStringList texts = test::visibleTexts(*view);
    EXPECT_EQ(test::macOnlyWords(texts), QStringList());
    EXPECT_TRUE(test::missingTexts(*view, {"keyring (the Secret Service)"}).isEmpty());
}

TEST_F(E2EEncryptionSectionsViewTest, VerifyAgainFromTheKeyboardKeepsFocusAndShowsTheDialog) {
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    show();
    auto* again = view->findChild<QPushButton*>(QStringLiteral("e2eVerifyAgain"));
    ASSERT_TRUE(again);
    again->setFocus();
    server->failNext("GET", kPubkey, 500, "internal", "boom");
    // Space activates the focused button as a keyboard user would, and the request it starts
    // finishes later, hence the spin that follows.
    QTest::keyClick(again, Qt::Key_Space);
    ASSERT_TRUE(test::spinUntil([&] { return model->verifyNotice().has_value(); }));
    QApplication::processEvents();
    // The rows were not rebuilt under the person's focus.
    EXPECT_EQ(view->findChild<QPushButton*>(QStringLiteral("e2eVerifyAgain")), again);
    EXPECT_TRUE(again->hasFocus());
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("e2eVerifyNotice"))->isVisible());

    publish("h1");
    trustRecord(true, fp());
    // Pressing the same pointer again is sound because the check above showed that the row was not
    // rebuilt.
    QTest::keyClick(again, Qt::Key_Space);
    ASSERT_TRUE(test::spinUntil([&] { return view->dialog() != nullptr; }));
    EXPECT_EQ(view->dialog()->prompt().occasion.kind, Occasion::firstUse);
    EXPECT_FALSE(view->findChild<QWidget*>(QStringLiteral("e2eVerifyNotice"))->isVisible());
    // Escape closes the sheet through the model.
    QTest::keyClick(view->dialog(), Qt::Key_Escape);
    EXPECT_FALSE(model->verifying());
    // The model lets go of the prompt at once, while the sheet may need further events before it
    // leaves the tree, so this one is waited for.
    EXPECT_TRUE(test::spinUntil([&] { return view->findChild<SheetHost*>() == nullptr; }));
}

TEST_F(E2EEncryptionSectionsViewTest, SelfTestRowsShowFailuresWithTheirDetail) {
    // Replaces the runner so that one check passes without a detail and one fails with it. Two
    // rows but a single detail label then show that a passing check gets none.
    model->selfTestRunner = [] {
        return QList<E2EInterop::Check>{{"seal vector", true, std::nullopt},
                                        {"fixtures", false, QString("could not prepare")}};
    };
    show();
    EXPECT_TRUE(view->findChildren<QWidget*>(QStringLiteral("e2eSelfTestCheck")).isEmpty());
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("e2eRunSelfTest")),
                      Qt::LeftButton);
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("e2eSelfTestCheck")).size(), 2);
    const auto details = view->findChildren<ThemedLabel*>(QStringLiteral("e2eSelfTestDetail"));
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details[0]->text(), "could not prepare");
    EXPECT_EQ(details[0]->role(), Role::Danger);

    // The real self-test passes on this build.
    model->selfTestRunner = [] { return E2EInterop::run(); };
    model->runSelfTest();
    ASSERT_TRUE(model->selfTest());
    for (const auto& check : *model->selfTest())
        EXPECT_TRUE(check.passed) << check.name.toStdString();
}

// The sections with a few pins and a self-test run, in a scrolling window of their own.
// With VARNU_E2E_PREVIEW=<seconds> it stays up for a screenshot (scripts/screenshot out.png
// -- env VARNU_E2E_PREVIEW=4 build/test/tests/varnu_integration_tests
// --gtest_filter='*SectionsPreview*'); VARNU_E2E_THEME=light for the light theme,
// VARNU_E2E_VIEW=bottom scrolled to the end.
TEST_F(E2EEncryptionSectionsTest, SectionsPreview) {
    // Yields 0 when the variable is unset or not a number, so an ordinary run skips the wait at
    // the end.
    const int seconds = qEnvironmentVariableIntValue("VARNU_E2E_PREVIEW");
    // Set before a widget is built or the palette read, so the window colour below comes from the
    // chosen theme. An unset variable differs from light and so gives the other theme.
    test::ScopedTheme themed(qEnvironmentVariable("VARNU_E2E_THEME") != QLatin1String("light"));
    AgentHost studio;
    studio.id = "h1";
    // No nickname is set, so the row has to fall back on the hostname, which is the text expected
    // below.
    studio.hostname = "studio.lan";
    hosts = {studio};
    pins.record("h1", fp(), PinnedHost::Origin::thisMac);
    clock.advance(std::chrono::minutes(3));
    pins.record("h2", fp("h2"), PinnedHost::Origin::account);

    QWidget window;
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, currentPalette().bg);
    window.setPalette(pal);
    auto* column = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea(&window);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; the scroll area takes ownership when it is given the page.
    auto* page = new QWidget;
    auto* margins = new QVBoxLayout(page);
    margins->setContentsMargins(28, 24, 28, 24);
    margins->addWidget(new E2EEncryptionSections(*model, page));
    scroll->setWidget(page);
    column->addWidget(scroll);
    window.resize(720, 900);
    window.show();
    model->runSelfTest();
    QTest::qWait(50);
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("e2ePinRow")).size(), 2);
    test::expectShows(window, {"studio.lan"});
    if (qEnvironmentVariable("VARNU_E2E_VIEW") == QLatin1String("bottom")) {
        // Lets the layout settle first, because the maximum is read once and a range still growing
        // would leave the view short of the end.
        QTest::qWait(200);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
    if (seconds > 0)
        QTest::qWait(seconds * 1000);
}

}  // namespace
}  // namespace varnu
