/*
 * Drives the trust dialog, the pane message, the banner and the trust sheet through clicks and
 * keys, and checks what they show and which callback they run. The first three are built directly
 * from a prompt, a block or a banner, with counters or empty lambdas as callbacks. The sheet is
 * tested against a real gate whose services are stubs: preparing a target makes the gate ask, the
 * sheet follows, and closing it has to come back to the gate as a declined block.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include "design/ui/SheetButton.h"
#include "e2e/E2EGate.h"
#include "e2e/E2ETrustPresentation.h"
#include "e2e/ui/E2EBannerView.h"
#include "e2e/ui/E2EFingerprintBlock.h"
#include "e2e/ui/E2EPaneMessage.h"
#include "e2e/ui/E2ETrustSheet.h"
#include "e2e/ui/HostTrustDialog.h"
#include "support/RenderChecks.h"

namespace varnu {
namespace {

// Still 64 characters: ten a's, then 0123 in place of four a's, then fifty more. The odd run in
// the middle makes text that is reordered or cut there compare unequal.
const QString kFingerprint = QString(64, 'a').replace(10, 4, "0123");
const QString kPrevious = QString(64, 'b');

// Without an occasion set the prompt is the first-use one; a changed key also carries the previous
// fingerprint.
HostTrustPrompt prompt(bool changed) {
    HostTrustPrompt p;
    p.hostLabel = "devbox";
    p.key.agentHostId = "h1";
    p.key.fingerprint = kFingerprint;
    if (changed)
        p.occasion = {HostTrustPrompt::Occasion::Kind::keyChanged, kPrevious};
    return p;
}

struct Presses {
    int confirms = 0;
    int cancels = 0;
};

TEST(HostTrustDialog, FirstUseConfirmsOnReturnAndKeyChangedCancelsOnIt) {
    for (bool changed : {false, true}) {
        Presses presses;
        HostTrustDialog dialog(
            prompt(changed), [&] { ++presses.confirms; }, [&] { ++presses.cancels; });
        // The previous fingerprint has a widget of its own, which must be absent on first use, not
        // just empty.
        EXPECT_EQ(dialog.findChild<QWidget*>("hostTrustPrevious") != nullptr, changed);
        QTest::keyClick(&dialog, Qt::Key_Return);
        // Return does opposite things in the two rounds: 1 confirm and 0 cancels on first use, 0
        // and 1 for a changed key.
        EXPECT_EQ(presses.confirms, changed ? 0 : 1);
        EXPECT_EQ(presses.cancels, changed ? 1 : 0);
        // A changed key is trusted only by a deliberate click on the other button.
        dialog.secondary()->click();
        // The same total is reached in two ways. On first use the 1 comes from Return and the
        // other button must not add to it; for a changed key the count goes from 0 to 1 with this
        // click.
        EXPECT_EQ(presses.confirms, 1);
    }
}

TEST(HostTrustDialog, WhileRecordingFirstUseStillCancelsButAChangedKeyDisablesBoth) {
    HostTrustDialog first(
        prompt(false), [] {}, [] {});
    first.setBusy(true);
    EXPECT_EQ(first.primary()->text(), "Recording…");
    EXPECT_FALSE(first.primary()->isEnabled());
    EXPECT_TRUE(first.secondary()->isEnabled());
    // With a changed key the roles are swapped, the secondary button being the one that trusts, so
    // neither may be pressed while the answer is being recorded.
    HostTrustDialog changed(
        prompt(true), [] {}, [] {});
    changed.setBusy(true);
    EXPECT_FALSE(changed.primary()->isEnabled());
    EXPECT_FALSE(changed.secondary()->isEnabled());
}

TEST(HostTrustDialog, CopiesTheFingerprintUngroupedAndShowsItGrouped) {
    HostTrustDialog dialog(
        prompt(false), [] {}, [] {});
    dialog.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kFingerprint);
    auto* block = dialog.findChild<E2EFingerprintBlock*>();
    ASSERT_NE(block, nullptr);
    // Shown and copied text must differ, yet taking out the spaces and line breaks has to give
    // back the exact 64 characters.
    EXPECT_NE(block->shownText(), kFingerprint);
    EXPECT_EQ(block->shownText().remove(' ').remove('\n'), kFingerprint);
    // A fingerprint of another length is shown as it is.
    EXPECT_EQ(E2EFingerprintBlock("abc", true).shownText(), "abc");
}

TEST(E2EPaneMessage, EachBlockHasItsSymbolAndAtMostOneButton) {
    // An empty button text stands for a block that offers no button.
    struct Case {
        E2EBlock block;
        QString symbol;
        QString button;
    };
    const Case cases[] = {
        {E2EBlock::hostKeyMissing("devbox"), "clock", "Reconnect"},
        {E2EBlock::of(E2EBlock::Kind::encryptionLost), "lock.slash", ""},
        {E2EBlock::deviceNotRegistered(), "clock", "Reconnect"},
        {E2EBlock::of(E2EBlock::Kind::trustDeclined), "lock", "Verify fingerprint"},
        {E2EBlock::of(E2EBlock::Kind::hostKeyChanged), "exclamationmark.shield",
         "Verify fingerprint"},
        {E2EBlock::sessionKeyRefused("no_salt", std::nullopt), "lock.slash", "Reconnect"},
        {E2EBlock::sessionKeyRefused("not_e2e", std::nullopt), "lock.slash", ""},
    };
    int verifies = 0;
    int reconnects = 0;
    // One pane serves all the cases, so a button or symbol left over from the case before would be
    // caught, as when "Reconnect" is followed by a block without a button.
    E2EPaneMessage pane([&] { ++verifies; }, [&] { ++reconnects; });
    for (const Case& c : cases) {
        pane.show(c.block);
        EXPECT_EQ(pane.symbol(), c.symbol) << c.block.title().toStdString();
        EXPECT_EQ(pane.title(), c.block.title());
        // isHidden() tells whether the button itself was hidden; isVisible() would also depend on
        // the pane being on screen.
        EXPECT_EQ(!pane.button()->isHidden(), !c.button.isEmpty()) << c.symbol.toStdString();
        if (!c.button.isEmpty()) {
            EXPECT_EQ(pane.button()->text(), c.button);
        }
    }
    // The same button acts for whichever block is shown: here it verifies, and after the next
    // show() it reconnects. A count of 1 each means neither click ran the other callback.
    pane.show(E2EBlock::of(E2EBlock::Kind::hostKeyChanged));
    pane.button()->click();
    pane.show(E2EBlock::sessionKeyRefused("no_salt", std::nullopt));
    pane.button()->click();
    EXPECT_EQ(verifies, 1);
    EXPECT_EQ(reconnects, 1);
}

// A long title and explanation wrap inside the pane and show whole at any usual width.
TEST(E2EPaneMessage, LongTextsWrapWhole) {
    E2EPaneMessage pane([] {}, [] {});
    pane.show(E2EBlock::sessionKeyRefused("no_salt", std::nullopt));
    for (const int width : {420, 1000}) {
        pane.resize(width, 600);
        // Qualified because the pane's own show(), which takes a block, hides the one inherited
        // from QWidget.
        pane.QWidget::show();
        // Wrapping changes a label's height, which can post another layout request, so one round
        // of events may not settle it.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        const QStringList cut = test::cutWrappedLabels(pane);
        EXPECT_TRUE(cut.isEmpty()) << width << ": " << cut.join(" | ").toStdString();
    }
}

TEST(E2EBannerView, ShowsTheBannerInItsToneAndHidesWithoutOne) {
    int verifies = 0;
    E2EBannerView view([&] { ++verifies; }, [] {});
    EXPECT_TRUE(view.isHidden());
    // A banner with no action still shows its text; only the button is hidden.
    view.show(
        E2EBanner(QString::fromUtf8(E2EGate::kHoldingText), Tone::waiting, E2EBlock::Action::none));
    EXPECT_FALSE(view.isHidden());
    EXPECT_TRUE(view.button()->isHidden());
    view.show(E2EBanner(E2EBlock::of(E2EBlock::Kind::hostKeyChanged)));
    EXPECT_FALSE(view.button()->isHidden());
    view.button()->click();
    EXPECT_EQ(verifies, 1);
    view.show(std::nullopt);
    EXPECT_TRUE(view.isHidden());
}

// The sheet is up exactly while the gate asks; any way of closing it declines.
TEST(E2ETrustSheet, FollowsTheGatesPromptAndEscapeDeclines) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    E2EGateServices services;
    // The stub coroutines finish without suspending, so the gate gets as far as its question
    // within the call that starts it.
    services.resolve = [](QString, QString) -> QCoro::Task<HostTrustService::Resolution> {
        HostTrustService::Resolution r;
        r.kind = HostTrustService::Resolution::Kind::needsConfirmation;
        r.prompt = prompt(false);
        co_return r;
    };
    E2EGate gate(services);
    E2ETrustSheet sheet(&window);
    sheet.setGate(&gate);
    EXPECT_FALSE(sheet.isShown());
    // With no admitted host, verifying reopens nothing but a deferred prompt; none here.
    detach(gate.verifyFingerprint(), "test");
    EXPECT_FALSE(sheet.isShown());

    AttachTarget target{"w1", true, false, {}};
    target.agentHostId = "h1";
    // Starts from a copy of the first services, so resolve stays in place, and adds what prepare()
    // needs to get to the question.
    gate.setServices([&] {
        E2EGateServices s = services;
        s.admitSealed = [](QString, bool) { return SealedMemory::Verdict::sealed; };
        s.ensureRegistered = []() -> QCoro::Task<E2EDeviceRegistry::Registration> {
            co_return E2EDeviceRegistry::Registration::registeredAs("fp", {});
        };
        s.identity = [] { return DeviceIdentity(QByteArray(32, '\x01')); };
        return s;
    }());
    // The lambda captures nothing and takes the gate and the target as parameters: those are
    // copied into the coroutine's frame, while captures would die with the temporary lambda.
    detach(
        [](E2EGate* g, AttachTarget t) -> QCoro::Task<> { co_await g->prepare(t); }(&gate, target),
        "test");
    ASSERT_TRUE(sheet.isShown());
    ASSERT_NE(sheet.dialog(), nullptr);
    QTest::keyClick(sheet.dialog(), Qt::Key_Escape);
    // No event loop returns here to carry out deleteLater(), so deferred deletes are delivered by
    // hand before the sheet is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet.isShown());
    EXPECT_FALSE(gate.prompt());
    EXPECT_EQ(gate.block(), E2EBlock::of(E2EBlock::Kind::trustDeclined));
}

}  // namespace
}  // namespace varnu
