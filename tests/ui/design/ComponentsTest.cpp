/*
 * Builds real widgets, sends them mouse, key, focus and accessibility input, and checks the
 * signals, colour roles, sizes and pixels that come out. The fixture supplies a light theme backed
 * by a temporary settings file, and shown() puts one widget at a time on screen and owns it. The
 * link handler, the reduce-motion switch and the installed theme are shared by the whole process,
 * so a test that changes them must not leave its change behind. The button tests run the same
 * cases over two KitButton subclasses with different busy looks. The last test compares the
 * painted glow with a reference picture drawn here by plain gradients.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadialGradient>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/AgentMark.h"
#include "design/ui/AtmosphereGlow.h"
#include "design/ui/BillingButton.h"
#include "design/ui/BillingField.h"
#include "design/ui/BillingLabelRow.h"
#include "design/ui/BillingLoadFailure.h"
#include "design/ui/BillingNeedsSession.h"
#include "design/ui/BillingRule.h"
#include "design/ui/BillingSegments.h"
#include "design/ui/BillingTextArea.h"
#include "design/ui/BillingWebLink.h"
#include "design/ui/BillingWorking.h"
#include "design/ui/ProseView.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuSearchField.h"
#include "design/ui/VarnuSegment.h"
#include "design/ui/VarnuStatCard.h"
#include "design/ui/VarnuStatusBar.h"
#include "platform/ReduceMotion.h"
#include "platform/SystemAppearance.h"
#include "platform/ui/ExternalLinks.h"
#include "support/ScopedTheme.h"

namespace varnu {
namespace {

// Installs a theme of its own for each test, so appearance switches stay local.
class ComponentsTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, when a handler that captured the body's locals by
    // reference, as the link test's does, would already dangle. Clearing it here, and turning
    // reduce motion off, keeps both process-wide settings from reaching the next test.
    void TearDown() override {
        ExternalLinks::setHandler({});
        ReduceMotion::current().setOn(false);
    }
    // Takes ownership of the widget, so it must come from new and have no other owner. The
    // previous widget is deleted by the reset: in a loop, a pointer from an earlier pass is dead
    // as soon as this is called again. Events are then processed so that showing and layout have
    // taken effect before the test sends input or reads sizes.
    template <typename W>
    W* shown(W* widget) {
        holder.reset(widget);
        widget->show();
        QApplication::processEvents();
        return widget;
    }
    // The order of these members matters. The settings need the directory's path and the theme
    // needs the settings, while destruction runs backwards: the widget in holder goes first, with
    // the theme it may still be listening to alive, and the directory goes last.
    QTemporaryDir dir;
    QSettings settings{dir.filePath("prefs.ini"), QSettings::IniFormat};
    test::ScopedTheme themed{false, &settings};
    Theme& theme = themed.theme;
    std::unique_ptr<QWidget> holder;
};

// Ids equal positions here, so a number in the tests below means the same option whichever way it
// is read.
const QList<VarnuSegment::Option> kLenses = {
    {0, "All"}, {1, "Needs you"}, {2, "Live"}, {3, "Ended"}};

// The first click on option 2 raises both signals; the second finds it already selected and raises
// only activated. That gives two activations against one change, so a caller can react to a
// repeated click without mistaking it for a new selection.
TEST_F(ComponentsTest, SegmentSelectsByClickAndReportsEveryClick) {
    auto* segment = shown(new VarnuSegment(kLenses, 0));
    QSignalSpy activated(segment, &VarnuSegment::activated);
    QSignalSpy changed(segment, &VarnuSegment::selectionChanged);
    QTest::mouseClick(segment->optionButton(2), Qt::LeftButton);
    EXPECT_EQ(segment->selection(), QVariant(2));
    QTest::mouseClick(segment->optionButton(2), Qt::LeftButton);  // the selected one again
    EXPECT_EQ(activated.count(), 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(activated.last().at(0), QVariant(2));
}

TEST_F(ComponentsTest, SegmentBadgesOnlyWhereTheCountHasANumber) {
    // Selection 7 matches no option, so the badges are checked with nothing selected. The callback
    // separates a count of zero from no count: option 0 yields 0 and shows "0", option 1 yields
    // 12, and option 3 yields nullopt and shows no badge at all.
    auto* segment =
        shown(new VarnuSegment(kLenses, 7, [](const QVariant& v) -> std::optional<qint64> {
            if (v.toInt() == 3)
                return std::nullopt;
            return v.toInt() == 0 ? 0 : 12;
        }));
    EXPECT_EQ(segment->badgeText(0), QStringLiteral("0"));
    EXPECT_EQ(segment->badgeText(1), QStringLiteral("12"));
    EXPECT_EQ(segment->badgeText(3), QString());
    // A badge makes its option wider than the title alone.
    VarnuSegment plain(kLenses, 7);
    EXPECT_GT(segment->optionButton(1)->sizeHint().width(),
              plain.optionButton(1)->sizeHint().width());
    EXPECT_EQ(plain.badgeText(1), QString());

    // Long titles are never squeezed.
    VarnuSegment longTitles({{0, QString(60, 'W')}}, 0);
    // Sixty wide letters must ask for more than 300 pixels, five for each, which a control that
    // elided or capped its titles would not do.
    EXPECT_GT(longTitles.sizeHint().width(), 300);
    // With no options and an invalid selection the control must still build and keep a small
    // minimum width.
    VarnuSegment empty({}, QVariant());
    EXPECT_EQ(empty.optionCount(), 0);
    EXPECT_GE(empty.minimumSize().width(), 6);
}

// Three typed letters give three signals, one for each keystroke and not one for the finished
// word. Select-all with Backspace then empties the field in a single edit, and that edit has to be
// reported too, with an empty string, or a list filtered by this field would stay filtered.
TEST_F(ComponentsTest, SearchFieldReportsEveryKeystrokeAndShowsThePlaceholderWhenCleared) {
    auto* field = shown(new VarnuSearchField(QStringLiteral("Filter workspaces…")));
    QSignalSpy spy(field, &VarnuSearchField::textChanged);
    QTest::keyClicks(field->lineEdit(), "web");
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(field->text(), QStringLiteral("web"));
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(spy.last().at(0).toString(), QString());
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("Filter workspaces…"));
    // The placeholder doubles as the accessible name, so the field is still announced by its
    // purpose once text hides the placeholder.
    EXPECT_EQ(field->lineEdit()->accessibleName(), QStringLiteral("Filter workspaces…"));
}

TEST_F(ComponentsTest, ButtonIsLiveOnlyWhenEnabledAndNotBusy) {
    struct Case {
        bool allowed, busy;
        std::optional<QString> busyTitle;
        QString shown;
        bool clicks;
    };
    // The columns are allowed, busy, busy title, title expected on the button, and whether a click
    // counts. The third row is the fallback: busy without a busy title keeps "Send" but is as dead
    // as the second row.
    const Case cases[] = {
        {true, false, QStringLiteral("Sending…"), QStringLiteral("Send"), true},
        {true, true, QStringLiteral("Sending…"), QStringLiteral("Sending…"), false},
        {true, true, std::nullopt, QStringLiteral("Send"), false},
        {false, false, QStringLiteral("Sending…"), QStringLiteral("Send"), false},
    };
    for (const auto& c : cases) {
        auto* button = shown(new BillingButton(QStringLiteral("Send"), BillingButton::Kind::ink));
        button->setBusyTitle(c.busyTitle);
        button->setAllowed(c.allowed);
        button->setBusy(c.busy);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(button->shownTitle(), c.shown);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
        EXPECT_EQ(button->isLive(), c.clicks);
    }
}

// A kit button whose busy look is the spinner (the host screens' and the sharing views').
class SpinningKitButton final : public KitButton {
public:
    // Designated initialisers have to follow the order in which the aggregate declares its fields,
    // so a new entry goes in at its declared place. The busySpins flag is what sets this button
    // apart in the tests below, which run it beside BillingButton.
    SpinningKitButton()
        : KitButton({.objectName = "spinningKitButton",
                     .radius = 8,
                     .padX = 12,
                     .minHeight = 28,
                     .linkMinHeight = 0,
                     .inkPoints = 13,
                     .quietPoints = 13,
                     .linkPoints = 12,
                     .inkLabel = Role::Bg,
                     .quietLabel = Role::TextMid,
                     .linkLabel = Role::Accent,
                     .busySpins = true,
                     .strongFocus = true},
                    QStringLiteral("Revoke"), Kind::quiet, nullptr) {}
};

// One rule for every busy look: a busy or disallowed button is disabled, so a click, the
// keyboard and the accessible press all do nothing; enabling it while busy leaves it dead.
TEST_F(ComponentsTest, ADeadButtonIgnoresClicksKeysAndTheAccessiblePress) {
    enum class State { live, busy, notAllowed, disabled, enabledWhileBusy };
    struct Case {
        bool spins;
        State state;
    };
    // Two busy looks times five states make ten cases, of which only the two with State::live
    // expect any reaction.
    std::vector<Case> cases;
    for (bool spins : {false, true})
        for (State state : {State::live, State::busy, State::notAllowed, State::disabled,
                            State::enabledWhileBusy})
            cases.push_back({spins, state});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spins " << c.spins << " state " << int(c.state));
        // The two branches have unrelated pointer types, so one is cast to the common base and the
        // other converts to it.
        KitButton* button =
            c.spins ? static_cast<KitButton*>(shown(new SpinningKitButton))
                    : shown(new BillingButton(QStringLiteral("Send"), BillingButton::Kind::ink));
        // Both kinds get the same focus policy, so that the key press below tests the button's
        // state and not a difference in how it accepts focus.
        button->setFocusPolicy(Qt::StrongFocus);
        switch (c.state) {
            case State::live:
                break;
            case State::busy:
                button->setBusy(true);
                break;
            case State::notAllowed:
                button->setAllowed(false);
                break;
            case State::disabled:
                button->setEnabled(false);
                break;
            case State::enabledWhileBusy:
                button->setBusy(true);
                // Busy outranks the caller here: asking for enabled during work must not bring the
                // button back to life before the work ends.
                button->setEnabled(true);
                break;
        }
        const bool live = c.state == State::live;
        // One counter runs through all three kinds of input. A live button climbs 1, 2, 3 and a
        // dead one stays at 0, so the first expectation that fails names the input that got
        // through or was lost.
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicks, live ? 1 : 0) << "click";
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(clicks, live ? 2 : 0) << "key";
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
        // A missing interface stops the whole test here, since the next line would dereference a
        // null pointer.
        ASSERT_TRUE(face && face->actionInterface());
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(200);  // the accessible press clicks once its short animation ends
        EXPECT_EQ(clicks, live ? 3 : 0) << "accessible press";
        EXPECT_EQ(button->isEnabled(), live);
        EXPECT_EQ(button->isLive(), live);
    }
}

// What the caller decides while the button is busy is what it is once the work ends: a
// setEnabled(false) then changes nothing Qt can see, and must not be lost.
TEST_F(ComponentsTest, APermissionChangedWhileBusyHoldsWhenBusyEnds) {
    struct Case {
        const char* name;
        // Run between setBusy(true) and setBusy(false); live is the state expected after the work
        // is done.
        std::function<void(KitButton&)> whileBusy;
        bool live;
    };
    // setEnabled and setAllowed steer one permission and the last call wins, whichever of the two
    // it is: setEnabled(false) followed by setAllowed(true) ends live. With no call at all, the
    // button returns to the permission it had before the work began.
    const std::vector<Case> cases{
        {"nothing", [](KitButton&) {}, true},
        {"setEnabled(false)", [](KitButton& b) { b.setEnabled(false); }, false},
        {"setAllowed(false)", [](KitButton& b) { b.setAllowed(false); }, false},
        {"setEnabled(false), setEnabled(true)",
         [](KitButton& b) {
             b.setEnabled(false);
             b.setEnabled(true);
         },
         true},
        {"setEnabled(false), setAllowed(true)",
         [](KitButton& b) {
             b.setEnabled(false);
             b.setAllowed(true);
         },
         true},
        {"setAllowed(false), setEnabled(true)",
         [](KitButton& b) {
             b.setAllowed(false);
             b.setEnabled(true);
         },
         true},
    };
    for (bool spins : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (spins ? ", spinning" : ""));
            KitButton* button =
                spins ? static_cast<KitButton*>(shown(new SpinningKitButton))
                      : shown(new BillingButton(QStringLiteral("Send"), BillingButton::Kind::ink));
            button->setBusy(true);
            c.whileBusy(*button);
            // Whatever was asked for during the work, the button stays disabled until busy ends;
            // the request shows only after the next line.
            EXPECT_FALSE(button->isEnabled());
            button->setBusy(false);
            EXPECT_EQ(button->isEnabled(), c.live);
            EXPECT_EQ(button->isLive(), c.live);
            // And busy again, then done: still the same permission.
            button->setBusy(true);
            button->setBusy(false);
            EXPECT_EQ(button->isEnabled(), c.live);
        }
    }
}

// A checkbox that is off is drawn in the palette's disabled ink, checked or not: none of
// the live ink (the box's fill, the title) is left.
TEST_F(ComponentsTest, ADisabledCheckboxIsDrawnInTheDisabledInk) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        theme.set(dark ? Theme::Mode::Dark : Theme::Mode::Light);
        // Read after the switch, so that the pixels are compared with the inks of the mode being
        // tested.
        const Palette& pal = theme.palette();
        auto* box = shown(new SettingsCheckbox(QStringLiteral("Send me the weekly summary")));
        box->setChecked(true);
        box->adjustSize();
        // Renders the checkbox as it is now and counts the pixels that match the live and the
        // faint ink exactly. Antialiased edges are blends and match neither, so the counts come
        // from solid areas such as the box's fill. It is called once before and once after
        // disabling, each time on a fresh picture.
        const auto inks = [&] {
            const QImage shot = box->grab().toImage();
            int live = 0, faint = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    // Alpha is forced to opaque on both sides, leaving only red, green and blue to
                    // decide a match.
                    const QRgb px = shot.pixel(x, y) | 0xff000000u;
                    live += px == (pal.text.rgb() | 0xff000000u) ? 1 : 0;
                    faint += px == (pal.textFaint.rgb() | 0xff000000u) ? 1 : 0;
                }
            return std::pair{live, faint};
        };
        // Proves that the live ink is found at all while the box is enabled; without this, the
        // zero expected below could pass on a picture that never held it.
        EXPECT_GT(inks().first, 20);
        box->setEnabled(false);
        const auto [live, faint] = inks();
        EXPECT_EQ(live, 0);
        EXPECT_GT(faint, 20);
    }
}

TEST_F(ComponentsTest, FieldBorderFollowsOverFocusRestInThatOrder) {
    auto* field = shown(new BillingField(QStringLiteral("Subject"),
                                         QStringLiteral("What isn't working"), 5, std::nullopt));
    // Starts from rest, since the line edit may already have the focus after the window is shown.
    field->lineEdit()->clearFocus();
    EXPECT_EQ(field->borderRole(), Role::Border);
    EXPECT_EQ(field->labelRow()->counter()->text(), QStringLiteral("0/5"));
    field->lineEdit()->setFocus();
    QApplication::processEvents();
    field->activateWindow();
    QTest::keyClicks(field->lineEdit(), "abcde");
    // Whether the window really becomes active depends on the platform, so the focus colour is
    // checked only if focus arrived. The test after this one covers it without that condition.
    if (field->isFocused()) {
        EXPECT_EQ(field->borderRole(), Role::TextDim);
    }
    // Five characters of five is at the limit, not over it, so the counter is still faint. The
    // sixth tips both counter and border to Danger.
    EXPECT_EQ(field->labelRow()->counter()->role(), Role::TextFaint);
    QTest::keyClicks(field->lineEdit(), "f");
    EXPECT_EQ(field->borderRole(), Role::Danger);  // over the limit wins over focus
    EXPECT_EQ(field->labelRow()->counter()->text(), QStringLiteral("6/5"));
    EXPECT_EQ(field->labelRow()->counter()->role(), Role::Danger);
    EXPECT_EQ(field->text(), QStringLiteral("abcdef"));  // shown, never cut

    // Return does nothing of the field's own; without a limit there is no counter.
    BillingField area(QStringLiteral("Area"), QStringLiteral("terminal…"), std::nullopt,
                      QStringLiteral("Optional. It only helps route this."));
    // Without a limit there is nothing to exceed: 500 characters leave the border in its resting
    // role.
    area.setText(QString(500, 'x'));
    EXPECT_EQ(area.labelRow()->counter(), nullptr);
    EXPECT_EQ(area.borderRole(), Role::Border);
}

TEST_F(ComponentsTest, FocusAloneTurnsTheBorderTextDim) {
    auto* field = shown(new BillingField(QStringLiteral("Subject"), QString(), 200, std::nullopt));
    // The focus events are sent straight to the line edit, so the border is tested without needing
    // an active window. sendEvent delivers before it returns, which is why the role can be read on
    // the very next line.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(field->lineEdit(), &in);
    EXPECT_EQ(field->borderRole(), Role::TextDim);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(field->lineEdit(), &out);
    EXPECT_EQ(field->borderRole(), Role::Border);
}

TEST_F(ComponentsTest, TextAreaPlaceholderAndMinimumHeight) {
    auto* area = shown(new BillingTextArea(QStringLiteral("Description"),
                                           QStringLiteral("What you did"), 8000, 150));
    EXPECT_TRUE(area->isPlaceholderShown());
    EXPECT_GE(area->box()->height(), 150);
    EXPECT_EQ(area->labelRow()->counter()->text(), QStringLiteral("0/8000"));
    QTest::keyClicks(area->editor(), "x");
    // The placeholder depends on two things, an empty text and a placeholder that is not empty
    // itself. The steps here change one at a time: a typed letter hides it, clearing the text
    // brings it back, and an empty placeholder hides it again.
    EXPECT_FALSE(area->isPlaceholderShown());
    area->setText(QString());
    EXPECT_TRUE(area->isPlaceholderShown());
    area->setPlaceholder(QString());
    EXPECT_FALSE(area->isPlaceholderShown());
    // An emoji of several code points is one character.
    area->setText(QString::fromUtf8("👩‍💻"));
    // The text is a woman, a zero-width joiner and a laptop: three code points and five UTF-16
    // units in a QString. A counter built on QString::size() would say 5, so the limit has to be
    // counted in characters as the reader sees them.
    EXPECT_EQ(area->labelRow()->counter()->text(), QStringLiteral("1/8000"));
}

TEST_F(ComponentsTest, TabLeavesTheTextAreaBothWaysAndTypesNothing) {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    auto* before = new QLineEdit;
    auto* area = new BillingTextArea(QStringLiteral("Description"), QString(), 8000, 150);
    auto* after = new QLineEdit;
    // Tab order follows the order in which the widgets join the form, so the text area must be
    // added between the two line edits. The form becomes their parent and deletes them with
    // itself.
    column->addWidget(before);
    column->addWidget(area);
    column->addWidget(after);
    shown(form);
    // QApplication::focusWidget() looks at the active window only, so the form is made active
    // before focus is moved and read.
    QApplication::setActiveWindow(form);
    area->editor()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(area->editor(), "ab");
    QTest::keyClick(area->editor(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), area->editor());
    QTest::keyClick(area->editor(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
    // A plain text editor would normally take Tab as a character. The text is still the two typed
    // letters after three tab presses in the form, and the counter agrees.
    EXPECT_EQ(area->text(), QStringLiteral("ab"));
    EXPECT_EQ(area->labelRow()->counter()->text(), QStringLiteral("2/8000"));
}

// Unlike VarnuSegment, this control never moves its own selection: after clicks on 1 and then 2 it
// still reports 1, and the caller has to apply the choice. A click on the segment already selected
// is reported as well, hence two signals.
TEST_F(ComponentsTest, SegmentsReportClicksAndLeaveTheSelectionToTheCaller) {
    auto* segments = shown(new BillingSegments({{0, "Low"}, {1, "Normal"}, {2, "High"}}, 1));
    QSignalSpy spy(segments, &BillingSegments::selected);
    QTest::mouseClick(segments->segment(1), Qt::LeftButton);
    QTest::mouseClick(segments->segment(2), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0].at(0), QVariant(1));
    EXPECT_EQ(segments->selection(), QVariant(1));
    segments->setSegmentsEnabled(false);
    QTest::mouseClick(segments->segment(0), Qt::LeftButton);
    // The count is still the earlier two, so disabling the segments stops the report itself.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ComponentsTest, RuleShowsDetailAndActionsOnlyWhenThereAreAny) {
    int first = 0, second = 0;
    // Both actions carry the same title on purpose: the click on the second must run the second
    // closure, which fails if actions are told apart by title. The empty detail string must count
    // as no detail and create no label.
    auto* rule = shown(new BillingRule(QStringLiteral("Failed."), Tone::failed, QStringLiteral(""),
                                       {BillingRuleAction::make("Dismiss", [&] { ++first; }),
                                        BillingRuleAction::make("Dismiss", [&] { ++second; })}));
    EXPECT_EQ(rule->detailLabel(), nullptr);
    ASSERT_EQ(rule->actionButtons().size(), 2);
    QTest::mouseClick(rule->actionButtons()[1], Qt::LeftButton);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(rule->barColor(), Palette::light().danger);
    EXPECT_EQ(rule->textLabel()->role(), Role::Text);

    BillingRule quiet(QStringLiteral("Nothing new."), Tone::quiet);
    EXPECT_EQ(quiet.barColor(), Palette::light().bgLine);
    EXPECT_EQ(quiet.textLabel()->role(), Role::TextMid);
    EXPECT_TRUE(quiet.actionButtons().isEmpty());
    // Outside text is never markup.
    BillingRule markup(QStringLiteral("<b>x</b>"), Tone::done);
    EXPECT_EQ(markup.textLabel()->textFormat(), Qt::PlainText);

    BillingLoadFailure noRetry(QStringLiteral("Can't reach Varnu."));
    EXPECT_TRUE(noRetry.actionButtons().isEmpty());
    int retries = 0;
    BillingLoadFailure withRetry(QStringLiteral("Can't reach Varnu."), [&] { ++retries; });
    // Shown directly and not through shown(), because holder would try to delete an object that
    // lives on the stack.
    withRetry.show();
    ASSERT_EQ(withRetry.actionButtons().size(), 1);
    EXPECT_EQ(withRetry.actionButtons()[0]->title(), QStringLiteral("Try again"));
    QTest::mouseClick(withRetry.actionButtons()[0], Qt::LeftButton);
    EXPECT_EQ(retries, 1);
}

TEST_F(ComponentsTest, NeedsSessionOffersARetryOnlyWhileLaunching) {
    int retries = 0;
    // While launching, the retry button stays usable after a click, so two clicks give two
    // retries. With false as the first argument there is no button, even though a retry closure is
    // passed.
    auto* launching = shown(new BillingNeedsSession(true, [&] { ++retries; }));
    ASSERT_NE(launching->retryButton(), nullptr);
    QTest::mouseClick(launching->retryButton(), Qt::LeftButton);
    QTest::mouseClick(launching->retryButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 2);
    BillingNeedsSession signedOut(false, [&] { ++retries; });
    EXPECT_EQ(signedOut.retryButton(), nullptr);
}

TEST_F(ComponentsTest, LinksOpenOnlyWebAddresses) {
    QList<QUrl> opened;
    // The handler records the addresses in place of opening them. An address that is refused never
    // gets here, so the length of the list shows what was let through.
    ExternalLinks::setHandler([&](const QUrl& u) { opened << u; });
    auto* web = shown(
        new BillingWebLink(QStringLiteral("Status"), QUrl("https://status.varnu.dev/p?a=1&b=2")));
    EXPECT_EQ(web->toolTip(), QStringLiteral("https://status.varnu.dev/p?a=1&b=2"));
    QTest::mouseClick(web, Qt::LeftButton);
    BillingWebLink bad(QStringLiteral("Bad"), QUrl("file:///etc/passwd"));
    bad.show();
    QTest::mouseClick(&bad, Qt::LeftButton);
    // Still one entry after both clicks: the file address was dropped. The assertion also guards
    // the index on the next line.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("https://status.varnu.dev/p?a=1&b=2"));

    // Server prose: a web link opens, a local one is only text.
    ProseView prose(QStringLiteral("[a](https://varnu.dev/a) [b](file:///etc/passwd)"), 12,
                    Role::TextMid);
    // Wide enough for both links to sit on one line, which the positions computed below rely on.
    prose.resize(400, 40);
    prose.show();
    QApplication::processEvents();
    // The same face and size as the prose, so these metrics give real positions in it. Rendered,
    // the text reads "a b": x = 2 falls inside the first letter, and the advance of "a " plus 2
    // falls inside the second.
    const QFontMetrics fm(VarnuFont::font(VarnuFont::Face::Regular, 12));
    EXPECT_FALSE(prose.linkAt(QPointF(2, fm.height() / 2.0)).isEmpty());
    const qreal bX = fm.horizontalAdvance(QStringLiteral("a ")) + 2;
    EXPECT_TRUE(prose.linkAt(QPointF(bX, fm.height() / 2.0)).isEmpty());
    QTest::mouseClick(&prose, Qt::LeftButton, {}, QPoint(2, fm.height() / 2));
    QTest::mouseClick(&prose, Qt::LeftButton, {}, QPoint(int(bX), fm.height() / 2));
    // Two clicks in the prose add one address, the web one; the click on "b" adds nothing.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl("https://varnu.dev/a"));
}

TEST_F(ComponentsTest, AttentionBarBreathesUnlessReduceMotion) {
    auto* bar = shown(new VarnuStatusBar(WorkspaceSignal::Attention, 20, false));
    EXPECT_TRUE(bar->isBreathing());
    // The bar already on screen has to follow the switch both ways without being rebuilt. When it
    // stops it must sit at full opacity, or it could freeze half faded at whatever point of the
    // animation it had reached.
    ReduceMotion::current().setOn(true);
    EXPECT_FALSE(bar->isBreathing());
    EXPECT_DOUBLE_EQ(bar->opacity(), 1.0);
    ReduceMotion::current().setOn(false);
    EXPECT_TRUE(bar->isBreathing());
    bar->setSignal(WorkspaceSignal::Live);  // stops at full opacity
    EXPECT_FALSE(bar->isBreathing());
    EXPECT_DOUBLE_EQ(bar->opacity(), 1.0);
    EXPECT_EQ(bar->sizeHint().width(), 3);
    VarnuStatusBar ended(WorkspaceSignal::Ended, 20, false);
    EXPECT_EQ(ended.sizeHint().width(), 3);  // invisible but keeps its width
}

TEST_F(ComponentsTest, ThemeSwitchRecoloursWithoutTheViewHoldingAColour) {
    auto* label = shown(new ThemedLabel(QStringLiteral("x"), QFont(), Role::TextMid));
    // The exact light and dark values of the mid text role. Nothing touches the label between the
    // two checks, so the new colour can reach it only through the theme.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x5A, 0x56, 0x51));
    theme.set(Theme::Mode::Dark);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xA6, 0xAB, 0xB6));
}

TEST_F(ComponentsTest, ViewsBuiltBeforeTheAppThemeFollowIt) {
    // Takes the fixture's theme away to imitate a view built before the application has one; the
    // label then falls back to the light palette.
    Theme::install(nullptr);
    ThemedLabel early(QStringLiteral("x"), QFont(), Role::Text);
    EXPECT_EQ(early.palette().color(QPalette::WindowText), Palette::light().text);
    // The theme turns dark while it is not installed, so installing it is what must recolour the
    // label. The later switch to light shows that the label now follows this theme's own changes
    // as well.
    theme.set(Theme::Mode::Dark);
    Theme::install(&theme);
    EXPECT_EQ(early.palette().color(QPalette::WindowText), Palette::dark().text);
    theme.set(Theme::Mode::Light);
    EXPECT_EQ(early.palette().color(QPalette::WindowText), Palette::light().text);
}

// A wrapped label keeps its measures per width, and forgets them when anything it is measured
// by changes: a stale one would cut lines off or leave room for lines that are gone.
TEST_F(ComponentsTest, AWrappedLabelIsMeasuredAgainWhenWhatItMeasuresChanges) {
    auto* label =
        shown(ThemedLabel::wrapping(QStringLiteral("one short line"),
                                    VarnuFont::font(VarnuFont::Face::Regular, 11), Role::Text));
    const int kWidth = 120;
    // The baseline for every case: each change must raise the height above it, and each undo must
    // bring back exactly this value.
    const int oneLine = label->heightForWidth(kWidth);
    const QString longText = QStringLiteral(
        "a line long enough to wrap twice or more at this "
        "width, whatever the face it is set in");
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    };
    // One case for each input to the height. The contents margins belong to QWidget and the margin
    // to QLabel, so they reach the label by different setters and each could leave a stale height
    // behind.
    const Case cases[] = {
        {"text", [&] { label->setText(longText); },
         [&] { label->setText(QStringLiteral("one short line")); }},
        {"font", [&] { label->setFont(VarnuFont::font(VarnuFont::Face::Regular, 40)); },
         [&] { label->setFont(VarnuFont::font(VarnuFont::Face::Regular, 11)); }},
        {"margins", [&] { label->setContentsMargins(0, 30, 0, 30); },
         [&] { label->setContentsMargins(0, 0, 0, 0); }},
        {"margin", [&] { label->setMargin(25); }, [&] { label->setMargin(0); }},
    };
    for (const Case& c : cases) {
        // Measures before the change as well, so that a height for this width is already
        // remembered and a failure to drop it would show in the next expectation.
        ASSERT_EQ(label->heightForWidth(kWidth), oneLine) << c.what;
        c.change();
        EXPECT_GT(label->heightForWidth(kWidth), oneLine) << c.what;
        c.undo();
        EXPECT_EQ(label->heightForWidth(kWidth), oneLine) << c.what;
    }
    // Each width is its own measure.
    label->setText(longText);
    // The same text at 120 and at 480 pixels: the narrow label needs more lines. The expectation
    // after it asks for one width twice, so a remembered answer has to equal a measured one.
    EXPECT_GT(label->heightForWidth(kWidth), label->heightForWidth(kWidth * 4));
    EXPECT_EQ(label->heightForWidth(kWidth * 4), label->heightForWidth(kWidth * 4));
}

// A stat card remembers its height per width, and measures again once what it measures
// changes: a sub-line that wraps makes it taller at the same width, and so do wider margins.
TEST_F(ComponentsTest, AStatCardIsMeasuredAgainWhenWhatItMeasuresChanges) {
    auto* card = shown(new VarnuStatCard(QStringLiteral("Active workspaces"), QStringLiteral("3"),
                                         std::nullopt, QStringLiteral("2 live"), false, false));
    const int kWidth = 240;
    const int oneLine = card->heightForWidth(kWidth);
    // The card may come with margins of its own, so they are saved and restored, where the label
    // test could simply go back to zero.
    const QMargins margins = card->contentsMargins();
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<void()> undo;
    };
    // Undo matters as much as change: a card that kept the taller height would leave a gap under a
    // sub-line that is short again.
    const Case cases[] = {
        {"sub-line",
         [&] {
             card->setSub(
                 QStringLiteral("12 live · 3 quiet · 1 sealed and a note long enough "
                                "to need a second line"));
         },
         [&] { card->setSub(QStringLiteral("2 live")); }},
        {"margins", [&] { card->setContentsMargins(margins + QMargins(0, 30, 0, 30)); },
         [&] { card->setContentsMargins(margins); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(card->heightForWidth(kWidth), oneLine) << c.what;
        c.change();
        EXPECT_GT(card->heightForWidth(kWidth), oneLine) << c.what;
        c.undo();
        EXPECT_EQ(card->heightForWidth(kWidth), oneLine) << c.what;
    }
}

TEST_F(ComponentsTest, GlowNeverTakesAClickAndMarksNameTheirAgent) {
    AtmosphereGlow glow;
    EXPECT_TRUE(glow.testAttribute(Qt::WA_TransparentForMouseEvents));
    // A recognised agent id is turned into its display name for both the tooltip and the
    // accessible name; an unrecognised one, as below, is shown as given and not left blank.
    AgentMark known(QStringLiteral("claude-code"), 16);
    EXPECT_EQ(known.toolTip(), QStringLiteral("Claude Code"));
    EXPECT_EQ(known.accessibleName(), QStringLiteral("Claude Code"));
    AgentMark other(QStringLiteral("newcli"), 16);
    EXPECT_EQ(other.toolTip(), QStringLiteral("newcli"));
}

// The glows as plain gradients over the whole page, as the page's look has them.
QImage wholePageGlow(QSize size, bool dark, const QColor& ground) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(ground);
    QPainter p(&image);
    // The centre is a fraction of the page but the radius is in pixels, so the glow moves with the
    // page without growing. Past the radius the gradient goes on with its last, fully clear
    // colour, which lets the fill cover the whole page. The inner colour is a copy, so clearing
    // its alpha leaves the caller's colour alone.
    const auto glow = [&](QPointF unit, qreal radius, QColor inner) {
        QRadialGradient g(QPointF(size.width() * unit.x(), size.height() * unit.y()), radius);
        g.setColorAt(0, inner);
        inner.setAlphaF(0);
        g.setColorAt(1, inner);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), g);
    };
    QColor cool = dark ? QColor(0x56, 0x6E, 0xB4) : QColor(0x78, 0x8C, 0xD2);
    cool.setAlphaF(dark ? 0.14f : 0.08f);
    QColor warm(0xFF, 0x7A, 0x59);
    warm.setAlphaF(dark ? 0.10f : 0.08f);
    // The cool glow goes down first and the warm one over it. On a page of 1100 by 700 the cool
    // centre is at (858, -70), above the top edge, and its radius of 550 reaches down to y = 480.
    glow({0.78, -0.1}, 550, cool);
    glow({0.96, 0.08}, 360, warm);
    return image;
}

// The largest difference of one channel between two images of the same size.
int largestChannelDifference(const QImage& a, const QImage& b) {
    // Alpha is compared along with the colours, so a glow that is right in hue but wrong in
    // strength on a clear ground still counts as different.
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                             std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
        }
    return most;
}

// A page's glow keeps only the part of the page the glows reach, coarsely, and lays down the
// whole page's glow (to within two steps of a channel, what rounding twice gives): clear, or
// on an opaque ground, at the page's place in the painter.
TEST_F(ComponentsTest, GlowKeepsOnlyWhereItReachesAndPaintsTheWholePage) {
    const QSize page(1100, 700);
    const QPoint at(7, 5);
    for (const bool dark : {false, true})
        for (const QColor& ground : {QColor(Qt::transparent), QColor(0xF4, 0xF5, 0xF7)}) {
            SCOPED_TRACE(::testing::Message() << "dark " << dark << ", ground " << ground.alpha());
            // Larger than the page by the offset, so the page just fits at (7, 5) and leaves a
            // strip on the left and top in which stray paint would show.
            QImage painted(page + QSize(at.x(), at.y()), QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the image is read back.
                QPainter p(&painted);
                AtmosphereGlow::paintOn(p, QRectF(at, page), dark, ground);
            }
            EXPECT_LE(largestChannelDifference(painted.copy(QRect(at, page)),
                                               wholePageGlow(page, dark, ground)),
                      2);
            // Nothing lands outside the page.
            EXPECT_EQ(painted.pixel(at.x() - 1, at.y() + 10), 0u);
        }
    // The four pictures kept are this page's, in its four looks: each of a part of it, at a
    // sixteenth of its pixels.
    EXPECT_LT(AtmosphereGlow::keptPixels(), qint64(page.width()) * page.height() * 4 / 16 * 3 / 5);
}

}  // namespace
}  // namespace varnu
