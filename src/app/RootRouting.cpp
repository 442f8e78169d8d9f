/*
 * Turns plain facts about the phase, the user and the last load into the screen to show, the
 * notices above the shell and their sentences. The functions keep no state of their own and take
 * what they need as arguments. Load errors arrive as display text: loadFailureOf() sorts them by
 * their wording, and cantReachText() and troubleErrorText() choose their words from that, so a
 * changed prefix in the error text changes what a person reads.
 */
#include "app/RootRouting.h"

#include "wire/APIClient.h"

namespace varnu {

RootRoute rootRoute(const RouteFacts& facts) {
    switch (facts.phase.kind) {
        case AppPhase::Kind::SignedOut:
            return RootRoute::SignedOut;
        case AppPhase::Kind::Launching:
            return RootRoute::Launching;
        case AppPhase::Kind::Ready:
        case AppPhase::Kind::Reconnecting:
            break;
    }
    // Ready and Reconnecting are treated alike from here: a lost connection with everything loaded
    // still yields WorkspaceList.
    if (!facts.hasUser)
        return RootRoute::ConnectionTrouble;
    // An absent value compares unequal to true, so a profile not reported leads to the same screen
    // as an incomplete one.
    if (facts.profileComplete != true)
        return RootRoute::WelcomeProfile;
    if (!facts.hasCurrentAccount)
        return RootRoute::WelcomeAccount;
    return RootRoute::WorkspaceList;
}

bool rootShouldAutoRetry(RootRoute route, const AppPhase& phase) {
    // The phase counts on its own because a reconnect may leave WorkspaceList as the route, which
    // the first test alone would miss.
    return route == RootRoute::ConnectionTrouble || phase.is(AppPhase::Kind::Reconnecting);
}

QString suspendedText(const std::optional<QString>& suspendedReason) {
    // The full stop is added here: a reason of "Payment overdue" gives "Payment overdue. Read-only
    // mode is active."
    const QString start = suspendedReason ? *suspendedReason + "."
                                          : QStringLiteral("Contact support to restore access.");
    return start + QStringLiteral(" Read-only mode is active.");
}

QString updateBandText(const QString& runningShortVersion, qint64 runningBuild,
                       qint64 offeredBuild) {
    return QStringLiteral("Varnu ") + runningShortVersion + QStringLiteral(" (build ") +
           QString::number(runningBuild) + QStringLiteral(") is running; ") +
           QStringLiteral("build ") + QString::number(offeredBuild) +
           QStringLiteral(" is out. Download the new AppImage, then run it in place of this one.");
}

QString upToDateText(const QString& runningShortVersion, qint64 runningBuild) {
    return QStringLiteral("Varnu ") + runningShortVersion + QStringLiteral(" (build ") +
           QString::number(runningBuild) +
           QStringLiteral(") is up to date: no newer build is out.");
}

namespace {
// How a load failed, read from the error's display text: the network layer's own words
// ("transport: The server refused the connection.") or a decoder's say nothing a person can
// act on, and an error body is the service's wording for its developers.
enum class LoadFailure { noAnswer, unreadable, refused };

// "transport" and "decode_failed" match as prefixes, whatever follows them; the other two must be
// the whole text. Text that matches nothing, such as "server error 500", counts as refused, so a
// new kind of error falls there until it is given a case.
LoadFailure loadFailureOf(const QString& loadError) {
    // No answer at all, or something answered that does not speak HTTP.
    if (loadError.startsWith(QLatin1String("transport")) ||
        loadError == QLatin1String("network unreachable") ||
        loadError == QLatin1String("no_response"))
        return LoadFailure::noAnswer;
    if (loadError.startsWith(QLatin1String("decode_failed")))
        return LoadFailure::unreadable;
    return LoadFailure::refused;
}
}  // namespace

QString cantReachText(const QString& loadError) {
    switch (loadFailureOf(loadError)) {
        case LoadFailure::noAnswer:
            return QStringLiteral(
                "No answer from the service. Retrying automatically; your "
                "session and your work are safe.");
        case LoadFailure::unreadable:
            return QStringLiteral(
                "The service's answer couldn't be read; showing what was last loaded.");
        case LoadFailure::refused:
            break;
    }
    return QStringLiteral("The service answered with an error; showing what was last loaded.");
}

QString troubleErrorText(const QString& loadError) {
    if (loadFailureOf(loadError) == LoadFailure::noAnswer)
        return QStringLiteral(
            "No answer from the service. Check that this computer is online; if it is, "
            "Varnu status says whether the service is down.");
    // Unlike cantReachText(), this shows the raw text for unreadable and refused alike.
    return loadError;
}

std::vector<WindowBandSpec> windowBands(const BandFacts& facts) {
    std::vector<WindowBandSpec> bands;
    if (facts.accountStatus && *facts.accountStatus == QLatin1String("suspended"))
        bands.push_back({WindowBandSpec::Kind::Suspended, WindowBandSpec::Rule::Danger,
                         QStringLiteral("Account suspended"),
                         suspendedText(facts.suspendedReason)});
    // The presence of a build number is the whole test: it is not compared with the running build
    // here, so whoever fills the facts decides what counts as an offer.
    if (facts.offeredBuild)
        bands.push_back(
            {WindowBandSpec::Kind::Update, WindowBandSpec::Rule::Warning,
             QStringLiteral("Update available"),
             updateBandText(facts.runningShortVersion, facts.runningBuild, *facts.offeredBuild)});
    if (facts.loadError && !facts.loadError->isEmpty())
        bands.push_back({WindowBandSpec::Kind::CantReach, WindowBandSpec::Rule::Danger,
                         QStringLiteral("Can't reach Varnu"), cantReachText(*facts.loadError),
                         *facts.loadError});
    if (facts.sessionNotRemembered)
        bands.push_back({WindowBandSpec::Kind::NotRemembered, WindowBandSpec::Rule::Warning,
                         QStringLiteral("Sign-in not saved"), APIClient::notRememberedText()});
    return bands;
}

ConnectionTroubleTexts connectionTroubleTexts(const AppPhase& phase) {
    if (phase.is(AppPhase::Kind::Reconnecting))
        return {QStringLiteral("Reconnecting…"),
                QStringLiteral("Can't reach Varnu right now — usually just a brief hiccup. "
                               "Retrying automatically; your session and your work are safe.")};
    // Reached for Ready and for the remaining kinds too, since Reconnecting alone is told apart.
    return {QStringLiteral("Can't load your account"),
            QStringLiteral("Varnu answered, but not with your account. Retrying automatically; "
                           "nothing has been lost.")};
}

}  // namespace varnu
