/*
 * Tables of cases pin how a workspace's flags and the time of its last output become one signal,
 * and how that signal is then drawn: label, pill and bar colours, a gradient wash and a breathing
 * opacity. The current time is passed into `derive` and the elapsed time into `opacityAt`, so the
 * tests never wait. Expected colours are read from the palette itself, while opacities are written
 * out as numbers.
 */
#include <gtest/gtest.h>

#include "design/WorkspaceSignal.h"

namespace varnu {
namespace {

const QDateTime kNow(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

TEST(WorkspaceSignal, RulesApplyInOrderWithASixtySecondLiveWindow) {
    struct Case {
        const char* what;
        bool attention, failed, session;
        // Seconds before `kNow`; a negative value puts the output after it.
        std::optional<qint64> silentSeconds;  // nullopt: no output reported
        WorkspaceSignal expected;
    };
    // Each row settles one contest between inputs. "no session" has output one second old, so
    // recent output alone does not make a workspace Live, and "failed" has output five seconds
    // old, so that does not hide the failure.
    const Case cases[] = {
        {"attention beats failed", true, true, false, std::nullopt, WorkspaceSignal::Attention},
        {"attention on an ended one", true, false, false, std::nullopt, WorkspaceSignal::Attention},
        {"failed", false, true, false, 5, WorkspaceSignal::Failed},
        {"running, no output yet", false, false, true, std::nullopt, WorkspaceSignal::Live},
        {"output exactly 60 s ago", false, false, true, 60, WorkspaceSignal::Live},
        {"output 61 s ago", false, false, true, 61, WorkspaceSignal::Still},
        {"output in the future", false, false, true, -30, WorkspaceSignal::Live},
        {"no session", false, false, false, 1, WorkspaceSignal::Ended},
    };
    for (const auto& c : cases) {
        std::optional<QDateTime> last;
        // With no value `last` stays empty, which is how `derive` learns that nothing was printed
        // yet. Otherwise the sign is turned: 61 gives 11:58:59, and -30 gives 12:00:30.
        if (c.silentSeconds)
            last = kNow.addSecs(-*c.silentSeconds);
        EXPECT_EQ(WorkspaceSignals::derive(c.attention, c.failed, c.session, last, kNow),
                  c.expected)
            << c.what;
    }
    // 60.5 s is more than 60 s.
    EXPECT_EQ(WorkspaceSignals::derive(false, false, true, kNow.addMSecs(-60500), kNow),
              WorkspaceSignal::Still);
}

TEST(WorkspaceSignal, LabelsAndColoursFollowThePalette) {
    const Palette& p = Palette::dark();
    struct Case {
        WorkspaceSignal s;
        const char* label;
        QColor pill, bar;
    };
    // Pill and bar share a colour except for Ended, whose pill is faint text and whose bar is
    // transparent.
    const Case cases[] = {
        {WorkspaceSignal::Attention, "needs you", p.warning, p.warning},
        {WorkspaceSignal::Failed, "failed", p.danger, p.danger},
        {WorkspaceSignal::Live, "live", p.success, p.success},
        {WorkspaceSignal::Still, "quiet", p.textDim, p.textDim},
        {WorkspaceSignal::Ended, "ended", p.textFaint, QColor(Qt::transparent)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorkspaceSignals::pillLabel(c.s), QString::fromUtf8(c.label));
        EXPECT_EQ(WorkspaceSignals::pillColor(c.s, p), c.pill) << c.label;
        // Only the alpha is compared here: the bar must vanish for Ended and be as opaque as its
        // palette colour for the rest.
        EXPECT_EQ(WorkspaceSignals::barColor(c.s, p).alpha(), c.bar.alpha()) << c.label;
        EXPECT_EQ(WorkspaceSignals::pulses(c.s), c.s == WorkspaceSignal::Attention);
    }
    // A second palette shows that the colour follows the argument.
    EXPECT_EQ(WorkspaceSignals::pillColor(WorkspaceSignal::Live, Palette::light()),
              Palette::light().success);
}

TEST(WorkspaceSignal, WashStrengthsAndStops) {
    struct Case {
        WorkspaceSignal s;
        bool selected;
        std::vector<std::pair<qreal, qreal>> stops;  // location, opacity
    };
    // The coloured washes have three stops, the second at the first opacity divided by 2.6 and the
    // last at a quarter of it: 0.532 gives 0.2046 and 0.133. Still and Ended have two stops scaled
    // from the hover opacity: 0.035 times 1.6 and 0.9 when selected, times 1 and 0.5 when not.
    const Case cases[] = {
        {WorkspaceSignal::Attention, false, {{0, 0.34}, {0.52, 0.34 / 2.6}, {1, 0.085}}},
        {WorkspaceSignal::Failed, true, {{0, 0.532}, {0.52, 0.2046}, {1, 0.133}}},
        {WorkspaceSignal::Live, false, {{0, 0.20}, {0.52, 0.0769}, {1, 0.05}}},
        {WorkspaceSignal::Live, true, {{0, 0.38}, {0.52, 0.1462}, {1, 0.095}}},
        // dark surfaceHover is white at 0.035
        {WorkspaceSignal::Still, true, {{0, 0.056}, {1, 0.0315}}},
        {WorkspaceSignal::Ended, false, {{0, 0.035}, {1, 0.0175}}},
    };
    for (const auto& c : cases) {
        const QGradientStops stops = WorkspaceSignals::wash(c.s, c.selected, Palette::dark());
        // A fatal check, because the loop below indexes `stops` by the expected count.
        ASSERT_EQ(stops.size(), qsizetype(c.stops.size()));
        for (size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_DOUBLE_EQ(stops[qsizetype(i)].first, c.stops[i].first);
            EXPECT_NEAR(stops[qsizetype(i)].second.alphaF(), c.stops[i].second, 0.002)
                << int(c.s) << " stop " << i;
        }
    }
    // `rgb()` leaves the alpha out, so this checks the hue that the opacity table does not.
    EXPECT_EQ(
        WorkspaceSignals::wash(WorkspaceSignal::Failed, true, Palette::dark())[0].second.rgb(),
        Palette::dark().danger.rgb());
}

TEST(Breathing, FadesToFortyFivePercentAndBackEveryTwoSeconds) {
    using std::chrono::milliseconds;
    struct Case {
        qint64 ms;
        qreal opacity;
    };
    // One cycle is 2000 ms with its lowest point at 1000, so 3000 falls on the next low. At 500
    // the value is halfway: (1 + 0.45) / 2 = 0.725.
    const Case cases[] = {
        {0, 1.0}, {500, 0.725}, {1000, 0.45}, {1500, 0.725}, {2000, 1.0}, {3000, 0.45},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Breathing::opacityAt(milliseconds(c.ms)), c.opacity, 0.005) << c.ms;
    // Eased: a quarter of the way in it has faded less than a quarter of the span.
    EXPECT_GT(Breathing::opacityAt(milliseconds(250)), 1.0 - 0.55 * 0.25);
    // The second argument stops the animation even when the first asks for it.
    EXPECT_TRUE(Breathing::animating(true, false));
    EXPECT_FALSE(Breathing::animating(true, true));
    EXPECT_FALSE(Breathing::animating(false, false));
}

}  // namespace
}  // namespace varnu
