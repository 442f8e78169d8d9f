// The sign-up form in the main window at its default size, against the development control
// plane: the button is in view without scrolling, and each local check's sentence sits under
// the input it is about. Both themes are drawn for looking at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppServices.h"
#include "app/ui/MainWindow.h"
#include "app/ui/RootView.h"
#include "app/ui/WindowChrome.h"
#include "design/ui/VarnuField.h"
#include "features/auth/ui/AuthField.h"
#include "features/auth/ui/AuthNote.h"
#include "features/auth/ui/SignUpView.h"
#include "features/auth/ui/StyledText.h"
#include "platform/SecretStore.h"
#include "state/AppModel.h"
#include "support/DevServerFixture.h"
#include "support/ManualClock.h"
#include "support/RenderChecks.h"
#include "support/RunTask.h"
#include "support/ScopedTheme.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// Runs the sign-up form in a real main window, once for each value of the theme flag. SetUp points
// the API base at the fixture's server before it builds the services and the window, then waits
// for the signed-out route. The test opens the form and submits it again and again, so that one
// local check fails per round, and mends that input before the next. Positions are compared in
// main window coordinates, since the widgets have different parents. TearDown undoes the setup
// from the window down and puts the API base back.
class SignUpWindowTest : public test::DevServerFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        m_savedBase = Endpoints::apiBase();
        Endpoints::setApiBaseForTesting(base());
        settings = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        themed = std::make_unique<test::ScopedTheme>(GetParam());
        services = std::make_unique<AppServices>(AppServices::System{*settings, clock, secrets});
        main = std::make_unique<MainWindow>(services->context(), RootScreens::defaults(*services));
        main->show();
        ASSERT_TRUE(test::spinUntil(
            [&] { return main->rootView()->route() == RootRoute::SignedOut; }, 10000));
    }
    // The window goes before the services whose context it was given, and the API base is
    // process-wide, so it is restored for whatever test runs next.
    void TearDown() override {
        main.reset();
        services.reset();
        themed.reset();
        Endpoints::setApiBaseForTesting(m_savedBase);
        DevServerFixture::TearDown();
    }
    template <typename T = QWidget>
    T* find(const char* name) const {
        // Destroys widgets already handed to deleteLater, so a lookup cannot return one from a
        // screen that has just been replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return main->findChild<T*>(QString::fromLatin1(name));
    }
    // Handling one event can post others, such as a layout request after a sentence appears, so
    // geometry is read only after several passes.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The part of the window the form scrolls in.
    QRect visibleForm() const {
        // isVisible() stays true for a widget scrolled out of sight, so the tests compare against
        // the viewport's rectangle instead.
        auto* scroll = find<QWidget>("signUpForm")->findChild<QScrollArea*>("middle");
        QWidget* port = scroll->viewport();
        return QRect(port->mapTo(main.get(), QPoint()), port->size());
    }
    QRect inWindow(const QWidget* w) const {
        return QRect(w->mapTo(main.get(), QPoint()), w->size());
    }
    // The AuthField holding an input.
    static AuthField* fieldOf(QWidget* input) {
        // The walk starts at the input itself and ends with null when no ancestor is an AuthField.
        for (QWidget* w = input; w; w = w->parentWidget())
            if (auto* field = qobject_cast<AuthField*>(w))
                return field;
        return nullptr;
    }
    void shoot(const QString& name) {
        const QString out =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("signup-gallery");
        QDir().mkpath(out);
        const QImage shot = main->grab().toImage();
        // A blank or barely drawn window would have only a few colours.
        EXPECT_GT(test::distinctColours(shot), 8);
        // The theme suffix keeps the two runs from overwriting each other: "signup" becomes
        // signup-light.png or signup-dark.png.
        const QString file =
            QStringLiteral("%1/%2-%3.png")
                .arg(out, name, GetParam() ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }

    // Each member may depend on those above it: the settings file lies in this folder, and the
    // services are built from the settings, clock and secrets.
    QTemporaryDir dir;
    test::ManualClock clock;
    MemorySecretStore secrets;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<test::ScopedTheme> themed;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<MainWindow> main;
    QUrl m_savedBase;
};

TEST_P(SignUpWindowTest, TheButtonIsInViewAndEachSentenceSitsUnderItsInput) {
    EXPECT_EQ(main->size(), WindowChrome::kMainDefaultSize);
    auto* create = find<QAbstractButton>("createAccount");
    ASSERT_TRUE(create);
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(test::spinUntil([&] { return find<SignUpView>("signUpView") != nullptr; }));
    settle();
    auto* submit = find<QAbstractButton>("submit");
    ASSERT_TRUE(submit && submit->isVisible());
    EXPECT_TRUE(visibleForm().contains(inWindow(submit)))
        << "button at y " << inWindow(submit).bottom() << ", form shows up to "
        << visibleForm().bottom();
    shoot(QStringLiteral("signup"));

    // Each local check in its order: the sentence under its own input, the general note
    // hidden, the button still in view.
    struct Step {
        const char* input;  // the input the sentence belongs under; null: the terms box
        QString sentence;
        std::function<void()> then;  // mends it for the next step
    };
    auto type = [&](const char* name, const QString& text) {
        auto* f = find<VarnuField>(name);
        f->lineEdit()->setFocus();
        // Selecting first makes the typed text replace what is there instead of adding to it.
        f->lineEdit()->selectAll();
        QTest::keyClicks(f->lineEdit(), text);
    };
    // The order matters: a round reaches its own check only because earlier rounds mended theirs.
    // "a long password" has 15 characters, enough for the minimum of 12, and leaves the empty
    // confirmation as the next mismatch. The terms are never accepted.
    const Step steps[] = {
        {"email", QStringLiteral("Enter your email address."),
         [&] { type("email", QStringLiteral("someone@varnu.dev")); }},
        {"password", QStringLiteral("Password must be at least 12 characters."),
         [&] { type("password", QStringLiteral("a long password")); }},
        {"confirmPassword", QStringLiteral("Passwords don't match."),
         [&] { type("confirmPassword", QStringLiteral("a long password")); }},
        {nullptr, QStringLiteral("Please accept the terms to continue."), [] {}},
    };
    for (const Step& step : steps) {
        QTest::mouseClick(find<QAbstractButton>("submit"), Qt::LeftButton);
        settle();
        const std::string where = step.input ? step.input : "terms";
        EXPECT_FALSE(find<AuthNote>("errorNote")->isVisible()) << where;
        QWidget* shown = nullptr;
        for (auto* candidate : main->findChildren<StyledText*>())
            if (candidate->isVisible() && candidate->plainText() == step.sentence)
                shown = candidate;
        ASSERT_TRUE(shown) << where;
        // Counts over the whole window, so a sentence left from the previous round would make this
        // 2.
        int visibleErrors = 0;
        for (auto* candidate : main->findChildren<StyledText*>())
            visibleErrors += candidate->isVisible() && candidate->baseRole() == Role::Danger;
        EXPECT_EQ(visibleErrors, 1) << where;
        if (step.input) {
            auto* input = find<VarnuField>(step.input);
            AuthField* field = fieldOf(input);
            ASSERT_TRUE(field) << where;
            EXPECT_EQ(field->error(), step.sentence);
            EXPECT_TRUE(field->isAncestorOf(shown)) << where;
            // QRect::bottom() is the last row inside: an input at y 100 and 40 high ends at 139,
            // and a sentence starting at 140 passes.
            EXPECT_GE(inWindow(shown).top(), inWindow(input).bottom()) << where;
        } else {
            // The terms box is not looked up through an AuthField, so position alone ties the
            // sentence to it: below the box and above the button.
            auto* box = find<QWidget>("acceptTerms");
            EXPECT_GE(inWindow(shown).top(), inWindow(box).bottom()) << where;
            EXPECT_LT(inWindow(shown).bottom(), inWindow(find<QWidget>("submit")).top());
        }
        // Checked again each round because a shown sentence takes up height and could push the
        // button down.
        EXPECT_TRUE(visibleForm().contains(inWindow(find<QWidget>("submit")))) << where;
        if (step.input && std::string(step.input) == "email")
            shoot(QStringLiteral("signup-email-error"));
        step.then();
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, SignUpWindowTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace varnu
