#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "state/AppPhase.h"

namespace varnu {

// The screen the main window shows.
enum class RootRoute {
    SignedOut,          // the signed-out window (with the phase's message)
    Launching,          // the launch splash
    ConnectionTrouble,  // a session exists but the signed-in user is not loaded
    WelcomeProfile,     // the user is loaded but the profile is not complete
    WelcomeAccount,     // the profile is complete but there is no current organisation
    WorkspaceList,      // everything is in place: the main window shell
};

// What the routing reads of the app model, as plain values.
struct RouteFacts {
    AppPhase phase;
    bool hasUser = false;                 // `me` loaded
    std::optional<bool> profileComplete;  // as the control plane sent it
    bool hasCurrentAccount = false;
};

// The first rule that applies wins: signed out, launching (neither looks at the user),
// no user, profile not exactly true, no organisation, else the shell.
RootRoute rootRoute(const RouteFacts& facts);

// The root view reloads every few seconds while this holds.
bool rootShouldAutoRetry(RootRoute route, const AppPhase& phase);

// The thin notices stacked above the main window shell.
struct WindowBandSpec {
    enum class Kind { Suspended, Update, CantReach, NotRemembered };
    enum class Rule { Danger, Warning };
    Kind kind;
    Rule rule;
    QString lead;
    QString text;
    // What went wrong in the system's own words, when the text says it for a person instead:
    // kept for whoever needs to quote it (the band's hover help), never the band's message.
    QString detail = {};
    bool operator==(const WindowBandSpec&) const = default;
};

struct BandFacts {
    // The current organisation, when there is one.
    std::optional<QString> accountStatus;
    std::optional<QString> suspendedReason;
    // An update on offer that the person has not dismissed.
    std::optional<qint64> offeredBuild;
    QString runningShortVersion;
    qint64 runningBuild = 0;
    std::optional<QString> loadError;
    // The keyring refused to keep the sign-in: the next start asks for it again.
    bool sessionNotRemembered = false;
};

// Top to bottom: suspended, update, can't reach, sign-in not saved; each only when its
// condition holds.
std::vector<WindowBandSpec> windowBands(const BandFacts& facts);
QString suspendedText(const std::optional<QString>& suspendedReason);
// The can't-reach band's message: a sentence for a person that says whether the control plane
// gave no answer, an answer that could not be read, or an error; the load error itself is the
// band's detail.
QString cantReachText(const QString& loadError);
// The connection-trouble screen's error line: the load error, or, when the control plane gave
// no answer, what the person can check (the screen's explanation already says it retries).
QString troubleErrorText(const QString& loadError);
QString updateBandText(const QString& runningShortVersion, qint64 runningBuild,
                       qint64 offeredBuild);
// What "Check for Updates…" says when the check found nothing newer: the band says nothing
// then, and a command that shows nothing reads as one that did nothing.
QString upToDateText(const QString& runningShortVersion, qint64 runningBuild);

// The connection-trouble screen's words, which follow the phase.
struct ConnectionTroubleTexts {
    QString headline;
    QString explanation;
};
ConnectionTroubleTexts connectionTroubleTexts(const AppPhase& phase);

}  // namespace varnu
