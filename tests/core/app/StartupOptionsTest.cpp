/*
 * Checks how the command line becomes a relaunch pid and a URL, and that the arguments built for a
 * relaunch parse back to the same pid.
 */
#include <gtest/gtest.h>

#include "app/StartupOptions.h"

namespace varnu {
namespace {

TEST(StartupOptions, ReadsTheRelaunchPidAndOneUrl) {
    struct Case {
        QStringList args;
        std::optional<qint64> pid;
        QString url;
    };
    // Both spellings of the option work, while a missing, non-numeric or negative pid gives no
    // value rather than an error. The last URL is 9008 characters long and is dropped as too long,
    // not cut short.
    const Case cases[] = {
        {{"varnu"}, std::nullopt, ""},
        {{"varnu", "--relaunched-from", "4242"}, 4242, ""},
        {{"varnu", "--relaunched-from=17"}, 17, ""},
        {{"varnu", "--relaunched-from", "zero"}, std::nullopt, ""},
        {{"varnu", "--relaunched-from", "-5"}, std::nullopt, ""},
        {{"varnu", "--relaunched-from"}, std::nullopt, ""},
        {{"varnu", "varnu://workspace/ab12"}, std::nullopt, "varnu://workspace/ab12"},
        // Only the first URL counts; loose words and unknown options are ignored.
        {{"varnu", "https://a.example/x", "varnu://b"}, std::nullopt, "https://a.example/x"},
        {{"varnu", "not a url", "--verbose"}, std::nullopt, ""},
        {{"varnu", "varnu://x", "--relaunched-from", "9"}, 9, "varnu://x"},
        {{"varnu", "varnu://" + QString(9000, 'a')}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const StartupOptions options = StartupOptions::parse(c.args);
        EXPECT_EQ(options.relaunchedFrom, c.pid) << c.args.join(' ').left(80).toStdString();
        EXPECT_EQ(options.url, c.url) << c.args.join(' ').left(80).toStdString();
    }
}

TEST(StartupOptions, RelaunchArgumentsRoundTrip) {
    QStringList args = StartupOptions::relaunchArguments(31337);
    // The built arguments leave out the program name, which parse expects in first place.
    args.prepend("varnu");
    EXPECT_EQ(StartupOptions::parse(args).relaunchedFrom, 31337);
}

}  // namespace
}  // namespace varnu
