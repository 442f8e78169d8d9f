/*
 * Turns what is known about a machine, its agent and its command-line tools into words, tones and
 * colours. The functions keep no state and take the current time as an argument, so the same input
 * gives the same text; an empty optional means there is nothing to show. Raw fields are first
 * sorted into a kind by identity(), build() and presence(), and most of the wording then follows
 * from that kind. The sentences share fill() for their placeholders and listed() for joining
 * names.
 */
#include "features/hosts/HostFacts.h"

#include "design/BillingFormat.h"
#include "design/Palette.h"
#include "state/NavigationData.h"

namespace varnu::HostFacts {

namespace {
// Fills %1, %2... in one pass, so a value that itself holds "%1" stays as written.
QString fill(const QString& pattern, std::initializer_list<QString> values) {
    // Inserted values go straight to the output and are never scanned again: "%1 %2" with "a%2"
    // and "b" gives "a%2 b", where chained arg() calls would replace the inner %2 too.
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
            // One digit is read, so %12 means the first value followed by a 2. %0 and numbers
            // beyond the values given stay in the text as written.
            const qsizetype n = pattern[i + 1].digitValue() - 1;
            if (n >= 0 && size_t(n) < values.size()) {
                out += *(values.begin() + n);
                ++i;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

QString n(qint64 value) {
    // QString::number() adds no group separators, so uid 1000 reads 1000 in whatever locale the
    // app runs.
    return QString::number(value);
}
}  // namespace

QColor statusColor(const AgentHost& host, const Palette& palette) {
    if (host.status == QLatin1String("online"))
        return palette.success;
    if (host.status == QLatin1String("enrolling"))
        return palette.warning;
    if (host.status == QLatin1String("offline"))
        return palette.textDim;
    // A status outside the three above still gets a colour, and statusWord() shows its word as
    // received.
    return palette.textFaint;
}

QString statusWord(const AgentHost& host) {
    return host.status;
}

std::optional<QString> hardware(const AgentHost& host) {
    if (!host.capabilities)
        return std::nullopt;
    QStringList parts;
    // Missing and empty parts are both dropped, so the separator appears only between two real
    // values: os "linux" without an arch gives just "linux".
    for (const std::optional<QString>& part : {host.capabilities->os, host.capabilities->arch})
        if (part && !part->isEmpty())
            parts << *part;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

QString notYoursNote(const AgentHost& host) {
    // An empty name is treated like a missing one; otherwise the sentence would read "belongs to
    // ." with nobody in it.
    if (!host.ownerName || host.ownerName->isEmpty())
        return QStringLiteral(
            "This agent belongs to another organisation. You can work on it, but renaming it, "
            "updating it and deciding who may use it stay with the organisation that owns it.");
    return fill(QStringLiteral("This agent belongs to %1. You can work on it, but renaming it, "
                               "updating it and deciding who may use it stay with them."),
                {*host.ownerName});
}

Identity identity(const AgentHost& host) {
    // No mapping and a mapping in an unknown state stay apart: the first is none, the second
    // unrecognised. The two texts below rely on this to ask for a join only when youAre is
    // missing.
    if (!host.youAre)
        return Identity::none;
    const QString& s = host.youAre->status;
    if (s == QLatin1String("pending"))
        return Identity::pending;
    if (s == QLatin1String("active"))
        return Identity::active;
    if (s == QLatin1String("disabled"))
        return Identity::suspended;
    return Identity::unrecognised;
}

Line identityDetail(const AgentHost& host) {
    if (!host.youAre)
        return {fill(QStringLiteral(
                         "You have no UNIX identity on %1, so nothing you start here can run as "
                         "you. Run varnu-agent join <token> on that machine, signed in as your own "
                         "UNIX user — ask whoever owns it for a join token, or mint one below if "
                         "you own it."),
                     {hostDisplayName(host)}),
                HostsTone::waiting};
    const YouAre& y = *host.youAre;
    // youAre was checked above, so none can't reach this switch and the default branch means an
    // unrecognised status. That branch prints the status word itself, so a state added later by
    // the server is still visible.
    switch (identity(host)) {
        case Identity::pending:
            return {
                fill(QStringLiteral(
                         "You proved you are %1 (uid %2) on this machine, but nobody has "
                         "approved it yet. Until an owner or admin does, spawning and attaching "
                         "are refused. Ask them to approve you under People below."),
                     {y.username, n(y.uid)}),
                HostsTone::waiting};
        case Identity::active:
            return {fill(QStringLiteral("Your commands on this machine run as %1 (uid %2)."),
                         {y.username, n(y.uid)}),
                    HostsTone::quiet};
        case Identity::suspended:
            return {fill(QStringLiteral(
                             "Your mapping to %1 on this machine is suspended, so commands are "
                             "refused. An owner or admin can restore it under People below."),
                         {y.username}),
                    HostsTone::failed};
        default:
            return {fill(QStringLiteral("Your mapping to %1 is in state %2, which this app does "
                                        "not know about yet."),
                         {y.username, y.status}),
                    HostsTone::quiet};
    }
}

Line identityShort(const AgentHost& host) {
    if (!host.youAre)
        return {QStringLiteral("no UNIX identity"), HostsTone::waiting};
    const YouAre& y = *host.youAre;
    // Takes the same branches and tones as identityDetail(); a new Identity value has to be
    // handled in both or the short and long lines will disagree.
    switch (identity(host)) {
        case Identity::pending:
            return {y.username + QStringLiteral(" · waiting for approval"), HostsTone::waiting};
        case Identity::active:
            return {y.username + QStringLiteral(" · uid ") + n(y.uid), HostsTone::quiet};
        case Identity::suspended:
            return {y.username + QStringLiteral(" · suspended"), HostsTone::failed};
        default:
            return {y.username + QStringLiteral(" · ") + y.status, HostsTone::quiet};
    }
}

BuildState build(const AgentHost& host, std::optional<qint64> latest) {
    using K = BuildState::Kind;
    if (!host.agentBuild)
        return {};
    const qint64 b = *host.agentBuild;
    // Tested before the update flag, because an unsupported build needs the minimum build as its
    // target and not the latest. Build 40 with a minimum of 45 and a latest of 42 carries 45.
    if (host.unsupported.value_or(false))
        return {K::unsupported, b, host.minSupportedBuild};
    // An absent flag means nobody said whether an update exists, so the build is only reported and
    // not called current.
    if (!host.updateAvailable)
        return {K::reported, b, std::nullopt};
    if (*host.updateAvailable)
        return {K::outdated, b, latest};
    // Calling a build current also takes a known latest build; a false update flag without one is
    // not enough.
    if (!latest)
        return {K::reported, b, std::nullopt};
    return {K::current, b, std::nullopt};
}

std::optional<QString> buildText(const BuildState& state) {
    switch (state.kind) {
        case BuildState::Kind::unknown:
            return std::nullopt;
        case BuildState::Kind::reported:
        case BuildState::Kind::current:
            return QStringLiteral("build ") + n(state.build);
        default:
            // Outdated and unsupported builds both come here. With a target the text is "build 40
            // → 42"; when the target is unknown the arrow is left off.
            if (!state.other)
                return QStringLiteral("build ") + n(state.build);
            return QStringLiteral("build ") + n(state.build) + QStringLiteral(" → ") +
                   n(*state.other);
    }
}

std::optional<Line> unsupportedNote(const AgentHost& host) {
    if (!host.unsupported.value_or(false))
        return std::nullopt;
    // Each missing number has its own wording, so the sentence stays whole: build 40 with minimum
    // 45 reads "This agent is build #40 and Varnu needs #45 or newer".
    const QString b = host.agentBuild ? QStringLiteral("build #") + n(*host.agentBuild)
                                      : QStringLiteral("on a build older than we support");
    const QString m = host.minSupportedBuild ? QStringLiteral("#") + n(*host.minSupportedBuild)
                                             : QStringLiteral("a newer one");
    // A missing isOwner counts as the owner, so the advice is then to update it above.
    const QString e = host.isOwner.value_or(true)
                          ? QStringLiteral("Update it above.")
                          : QStringLiteral(
                                "It belongs to another organisation, so an owner "
                                "there has to do it.");
    return Line{fill(QStringLiteral("This agent is %1 and Varnu needs %2 or newer. Nothing will "
                                    "run on %3 until it is updated — workspaces, terminals, the "
                                    "file browser. Everything else about it is fine: it is "
                                    "reachable and it is talking to us. %4"),
                     {b, m, hostDisplayName(host), e}),
                HostsTone::failed};
}

std::optional<Line> neverConnected(const AgentHost& host, const QDateTime& now) {
    // Silent for the first ten minutes after enrolment: at exactly 600 seconds there is still no
    // note, at 601 there is. A creation time in the future gives a negative count and stays silent
    // too. createdAt is tested before it is dereferenced, so the order of the conditions matters.
    if (host.status != QLatin1String("enrolling") || host.lastSeenAt || !host.createdAt ||
        host.createdAt->secsTo(now) <= 600)
        return std::nullopt;
    const QString when = BillingFormat::ago(host.createdAt, now).value_or(QString());
    return Line{fill(QStringLiteral(
                         "This agent has never connected since it was enrolled %1. Most often "
                         "that means the machine was enrolled twice: the service running there "
                         "holds one token, and it is not this one. If you were adding a second "
                         "person to a machine that already works, that is varnu-agent join — not "
                         "a second login. This entry is safe to remove."),
                     {when}),
                HostsTone::waiting};
}

std::optional<Line> upgradeNotice(const AgentHost& host) {
    // A scheduled update comes first and hides the result of the previous one, so an old failure
    // isn't shown beside a retry that is already waiting. The reason travels as the line's detail.
    if (host.pendingUpgradeAt)
        return Line{QStringLiteral("Varnu has scheduled an update for this agent. It will install "
                                   "the next time the agent connects, and the agent will "
                                   "restart."),
                    HostsTone::waiting, host.pendingUpgradeReason};
    if (!host.lastUpgradePhase || host.lastUpgradePhase->isEmpty())
        return std::nullopt;
    const QString& phase = *host.lastUpgradePhase;
    if (phase == QLatin1String("failed"))
        return Line{QStringLiteral("The update didn't go through. Nothing stopped: the agent is "
                                   "still running its old build, and the workspaces on it are "
                                   "unaffected. Try again, or update it on the machine itself."),
                    HostsTone::failed, host.lastUpgradeError};
    if (phase == QLatin1String("downloading"))
        return Line{QStringLiteral("Updating. The new build shows up here once the agent restarts "
                                   "and reports in."),
                    HostsTone::waiting};
    // A phase this code has no sentence for is shown by its raw word, with the error, if there is
    // one, as detail.
    return Line{QStringLiteral("Last update phase: ") + phase, HostsTone::quiet,
                host.lastUpgradeError};
}

bool wantsYou(const AgentHost& host) {
    // The optional strings are compared directly because an empty optional never equals a value.
    // youAre does need its own test, and that test has to come before the two that dereference it.
    // An update counts only when the build is known, in line with build(), which reports no
    // version without one.
    return host.pendingUsers > 0 || host.lastUpgradePhase == QLatin1String("failed") ||
           host.unsupported.value_or(false) ||
           (host.agentBuild && host.updateAvailable.value_or(false)) || !host.youAre ||
           host.youAre->status == QLatin1String("pending") ||
           host.youAre->status == QLatin1String("disabled");
}

CLIPresence presence(const HostCLI& cli) {
    // The order gives each tool exactly one presence, so the three notices below never name the
    // same tool twice. One that is found but neither spawnable nor on the PATH counts as not
    // executable, since fixing the PATH alone wouldn't make it run.
    if (!cli.found)
        return CLIPresence::missing;
    if (!cli.spawnable)
        return CLIPresence::notExecutable;
    return cli.onPath ? CLIPresence::ready : CLIPresence::offPath;
}

std::optional<QString> cliMeasuredLine(const HostCLIsResponse& report, const QDateTime& now) {
    // The line names both who was measured and when, so it is left out unless both are known.
    if (!report.forUser || !report.scannedAt)
        return std::nullopt;
    QString line = fill(QStringLiteral("Measured as %1 (uid %2) · %3"),
                        {report.forUser->username, n(report.forUser->uid),
                         BillingFormat::ago(report.scannedAt, now).value_or(QString())});
    if (report.stale)
        line += QStringLiteral(" · may have changed since");
    return line;
}

std::optional<Line> cliProbeCaveat(const HostCLIsResponse& report) {
    // An empty error counts as no error. A real one goes into the detail, which keeps the sentence
    // itself free of raw error text.
    if (!report.probeError || report.probeError->isEmpty())
        return std::nullopt;
    return Line{QStringLiteral("Varnu couldn’t ask this user’s login shell, so what follows comes "
                               "from known install locations only — it can miss a CLI, and it can "
                               "call one runnable that isn’t."),
                HostsTone::waiting, report.probeError};
}

QString listed(const QStringList& items) {
    // value(0) gives an empty string for an empty list, where last() would fail. Two items read "a
    // and b", three read "a, b and c".
    if (items.size() <= 1)
        return items.value(0);
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.last();
}

namespace {
std::vector<const HostCLI*> select(const HostCLIsResponse& report, CLIPresence want) {
    // The pointers refer to entries inside report.clis and hold only while the report lives
    // unchanged; the notices use them up before they return. Report order is kept, which is also
    // the order of the names in the text.
    std::vector<const HostCLI*> out;
    for (const HostCLI& cli : report.clis)
        if (presence(cli) == want)
            out.push_back(&cli);
    return out;
}

QString names(const std::vector<const HostCLI*>& clis) {
    QStringList list;
    for (const HostCLI* cli : clis)
        list << cli->displayName();
    return listed(list);
}
}  // namespace

std::optional<Line> cliOffPathNotice(const HostCLIsResponse& report) {
    const auto chosen = select(report, CLIPresence::offPath);
    if (chosen.empty())
        return std::nullopt;
    // The verb and the pronoun follow the count, but the command to type is the first tool's
    // binary even when several are named. The empty check above is what makes chosen[0] valid.
    const bool one = chosen.size() == 1;
    return Line{fill(QStringLiteral("%1 %2 where the vendor’s installer puts %3, outside your "
                                    "PATH: typing %4 in a shell on this machine answers “command "
                                    "not found”. The binary is real all the same — the path above "
                                    "is where it is."),
                     {names(chosen), one ? QStringLiteral("sits") : QStringLiteral("sit"),
                      one ? QStringLiteral("it") : QStringLiteral("them"), chosen[0]->binary}),
                HostsTone::quiet};
}

std::optional<Line> cliNotExecutableNotice(const HostCLIsResponse& report) {
    const auto chosen = select(report, CLIPresence::notExecutable);
    if (chosen.empty())
        return std::nullopt;
    return Line{
        fill(QStringLiteral("%1 %2 on this machine but not executable by %3 — found and "
                            "unusable are two different things."),
             {names(chosen), chosen.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"),
              report.forUser ? report.forUser->username : QStringLiteral("you")}),
        HostsTone::waiting};
}

std::optional<Line> cliSearchNotice(const HostCLIsResponse& report) {
    const auto chosen = select(report, CLIPresence::missing);
    if (chosen.empty())
        return std::nullopt;
    QString text = names(chosen) + ' ' +
                   (chosen.size() == 1 ? QStringLiteral("isn’t") : QStringLiteral("aren’t")) +
                   QStringLiteral(" installed");
    if (report.forUser)
        text += QStringLiteral(" for ") + report.forUser->username;
    text += QStringLiteral(" on this machine.");
    std::optional<QString> detail;
    // The sentence ends in "looked in:" only when there are folders to follow it, one to a line in
    // the detail. Without them the text stops after "on this machine."
    if (!report.searchedIn.empty()) {
        text += QStringLiteral(" Varnu looked in:");
        QStringList folders(report.searchedIn.begin(), report.searchedIn.end());
        detail = folders.join('\n');
    }
    return Line{text, HostsTone::quiet, detail};
}

std::optional<QString> cliBinaryNote(const HostCLI& cli) {
    // Says something only when the binary's name would be news. The display name is compared
    // without regard to letter case, the id exactly: "foo" shown as "Foo" gives no note, while
    // "foo-cli" with id "foo" gives "looked for foo-cli".
    if (cli.binary.isEmpty() || cli.binary.toLower() == cli.displayName().toLower() ||
        cli.binary == cli.id)
        return std::nullopt;
    return QStringLiteral("looked for ") + cli.binary;
}

}  // namespace varnu::HostFacts
