/*
 * Renders the support pages in both themes, checks that the expected texts are on them and saves a
 * picture of each. One test walks through the pages in a single shell, waiting for the data of a
 * page before it is captured, and then shows the status window, which is separate from the shell.
 * The theme is set before the base fixture starts and restored after it has finished, so it covers
 * the whole life of the widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <optional>

#include "app/ui/WorkspaceListView.h"
#include "design/ui/BillingField.h"
#include "design/ui/BillingTextArea.h"
#include "features/settings/SettingsTab.h"
#include "features/support/FeedbackModel.h"
#include "features/support/NewsModel.h"
#include "features/support/StatusModel.h"
#include "features/support/ui/AccountCenterView.h"
#include "features/support/ui/FeedbackView.h"
#include "features/support/ui/StatusView.h"
#include "support/RenderChecks.h"
#include "support/ScopedTheme.h"
#include "support/SignedInFixture.h"
#include "wire/GuestAPI.h"

namespace varnu {
namespace {

// Runs several rounds because handling one event can queue another. Deferred deletions are sent
// explicitly, since processEvents alone may leave them waiting, and a replaced widget could then
// still be in the picture.
void settle() {
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// News, the broadcast bar, the account centre, feedback and the status window against the
// development control plane, at the windows' default sizes, written to "support-gallery" beside
// the test binary in light and dark to be looked at.
class SupportGallery : public test::SignedInFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // Must come before the base SetUp, so that what is built from there on already has the
        // theme. The parameter is true for dark.
        m_theme.emplace(GetParam());
        SignedInFixture::SetUp();
        QDir().mkpath(outDir());
    }
    void TearDown() override {
        SignedInFixture::TearDown();
        m_theme.reset();
    }
    static QString outDir() {
        return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("support-gallery");
    }
    // Settles first, so the check and the picture see the same finished layout. With the name
    // "news" and the dark theme the file is support-gallery/news-dark.png. The trace adds the
    // page's name to a failure.
    void save(QWidget& widget, const QString& name, const QStringList& expected) {
        SCOPED_TRACE(name.toStdString());
        settle();
        test::expectShows(widget, expected);
        const QString file =
            QStringLiteral("%1/%2-%3.png").arg(outDir(), name, GetParam() ? "dark" : "light");
        EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
    }

    // Optional so that SetUp can choose when the theme starts and TearDown when it ends, rather
    // than the fixture's constructor and destructor.
    std::optional<test::ScopedTheme> m_theme;
};

TEST_P(SupportGallery, Pages) {
    bootServices();
    showShell(QSize(1100, 700));
    // Settling inside the condition lets the shell go on building while the news is awaited.
    ASSERT_TRUE(test::spinUntil([&] {
        settle();
        return services->news().news().isLoaded();
    }));
    shell->tabs().setActive(VarnuTab::news());
    save(*shell, "news",
         {"News", "Right now", "Announcements", "Welcome to Varnu", "pinned", "Dismiss"});

    shell->openAccountCentre();
    save(*shell, "account-centre-news", {"News", "Feedback", "Done", "Demo Organisation"});
    auto* centre = qobject_cast<AccountCenterView*>(shell->accountCentre()->card());
    ASSERT_NE(centre, nullptr);
    centre->showTab(AccountCenterView::Tab::feedback);
    ASSERT_TRUE(test::spinUntil([&] { return centre->feedback().mine().isLoaded(); }));
    save(*shell, "account-centre-feedback", {"Tell us something", "Your submissions"});
    shell->accountCentre()->hide();
    // Deleted at once rather than left for later, so the account centre can't cover the settings
    // page or be found with it in the next picture.
    delete shell->accountCentre();

    shell->openSettings(SettingsTab::feedback);
    auto* feedback = shell->page()->findChild<FeedbackView*>();
    ASSERT_NE(feedback, nullptr);
    ASSERT_TRUE(test::spinUntil([&] { return feedback->model().mine().isLoaded(); }));
    // Text goes into both fields so the picture shows a form in use.
    feedback->findChild<BillingField*>("feedbackSubjectField")->setText("Terminal froze");
    feedback->findChild<BillingTextArea*>("feedbackDetailsField")->setText("After a resize.");
    save(*shell, "feedback-settings", {"Subject", "Description", "Send request", "Clear"});

    // Declared before the view, so it is destroyed after the view whose fetch was made from it.
    GuestAPI guest;
    StatusView status(liveStatusFetch(guest), clock);
    status.resize(720, 640);
    status.show();
    ASSERT_TRUE(test::spinUntil([&] { return status.model().load().isLoaded(); }));
    save(status, "status",
         {"Varnu status", "Some systems are degraded", "Components", "Relay", "Degraded"});
    // The incidents and the footer, below the fold.
    auto* scroll = status.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The maximum is read after the first status picture, when the content has been laid out;
    // before that the range could still be too short to reach the end.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    save(status, "status-incidents",
         {"Recent incidents", "Slow terminal output through the relay", "resolved", "Refresh"});
}

// Bool() yields false and true, and the lambda names the runs, as in
// Themes/SupportGallery.Pages/dark.
INSTANTIATE_TEST_SUITE_P(Themes, SupportGallery, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace varnu
