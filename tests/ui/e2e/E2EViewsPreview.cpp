/*
 * Shows the trust views together in one window and checks that their texts reach the screen. The
 * banner and the pane message fill a column, and outside the pane view a trust dialog is laid over
 * them in a sheet. The view name picks the banner, the pane's block, the dialog's prompt and its
 * error line together, so they have to agree on it. With no variables set, the same code runs as
 * an ordinary short test.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "design/ui/SheetHost.h"
#include "design/ui/Themed.h"
#include "e2e/E2EGate.h"
#include "e2e/ui/E2EBannerView.h"
#include "e2e/ui/E2EPaneMessage.h"
#include "e2e/ui/HostTrustDialog.h"
#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

// The trust dialogs, a banner over a pane message, in a window of their own. With
// VARNU_E2E_PREVIEW=<seconds> it stays up for a screenshot (scripts/screenshot out.png --
// env VARNU_E2E_PREVIEW=4 VARNU_E2E_VIEW=changed build/test/tests/varnu_ui_tests
// --gtest_filter='E2EViewsPreview.*'); VARNU_E2E_VIEW is first, changed or pane, and
// VARNU_E2E_THEME=light the light theme.
TEST(E2EViewsPreview, DialogBannerAndPane) {
    // Unset or not a number reads as 0, which skips the long wait at the end.
    const int seconds = qEnvironmentVariableIntValue("VARNU_E2E_PREVIEW");
    const QString view = qEnvironmentVariable("VARNU_E2E_VIEW", "first");
    test::ScopedTheme themed(qEnvironmentVariable("VARNU_E2E_THEME") != QLatin1String("light"));

    QWidget window;
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, currentPalette().bg);
    window.setPalette(pal);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* banner = new E2EBannerView([] {}, [] {}, &window);
    // Only "pane" and "changed" are compared against; another name, say "foo", gives the first-use
    // dialog over the key-changed banner.
    banner->show(view == "pane" ? E2EBanner(QString::fromUtf8(E2EGate::kHoldingText), Tone::waiting,
                                            E2EBlock::Action::none)
                                : E2EBanner(E2EBlock::of(E2EBlock::Kind::hostKeyChanged)));
    column->addWidget(banner);
    auto* pane = new E2EPaneMessage([] {}, [] {}, &window);
    pane->show(view == "pane" ? E2EBlock::sessionKeyRefused("no_salt", std::nullopt)
                              : E2EBlock::of(E2EBlock::Kind::trustDeclined));
    column->addWidget(pane, 1);
    window.resize(1000, 700);
    window.show();

    HostTrustPrompt prompt;
    prompt.hostLabel = "studio.lan";
    prompt.key.agentHostId = "h_studio";
    prompt.key.fingerprint = "3f9a1c07d2e84b6a9c5f0e1d2b3a49587c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f";
    if (view == "changed")
        prompt.occasion = {HostTrustPrompt::Occasion::Kind::keyChanged,
                           "a0b1c2d3e4f5061728394a5b6c7d8e9f00112233445566778899aabbccddeeff"};
    // Stays null in the pane view, where no dialog is built.
    SheetHost* host = nullptr;
    if (view != "pane") {
        auto* dialog = new HostTrustDialog(
            prompt, [] {}, [] {});
        dialog->setError(view == "changed" ? std::optional<QString>(
                                                 QString::fromUtf8(E2EGate::kKeyChangedWhileOpen))
                                           : std::nullopt);
        host = new SheetHost(&window, dialog, [] {});
        EXPECT_GE(dialog->width(), 300);
    }
    // Runs the event loop briefly, so that pending layout and painting are done before the texts
    // are looked for.
    QTest::qWait(50);
    // What each part says is on screen: the banner, the pane's reason, and the question's host.
    const E2EBlock paneBlock = view == "pane" ? E2EBlock::sessionKeyRefused("no_salt", std::nullopt)
                                              : E2EBlock::of(E2EBlock::Kind::trustDeclined);
    QStringList expected{banner->text(), paneBlock.title()};
    if (view != "pane")
        expected << prompt.hostLabel;
    // The expected list takes the banner's own text, so an empty banner has to be ruled out
    // separately.
    EXPECT_FALSE(banner->text().isEmpty());
    test::expectShows(window, expected);
    if (seconds > 0)
        QTest::qWait(seconds * 1000);
    // The sheet goes while the window under it still exists; in the pane view this deletes null,
    // which does nothing.
    delete host;
}

}  // namespace
}  // namespace varnu
