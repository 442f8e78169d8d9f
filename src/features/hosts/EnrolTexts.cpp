/*
 * Chooses which doors the sheet offers and builds the texts they show. showsInstallLine() makes
 * the choice between the two commands, and commandLine() follows it, so the line shown and the
 * question of which kind it is can't disagree.
 */
#include "features/hosts/EnrolTexts.h"

namespace varnu::EnrolTexts {

QList<Door> doors(bool hasHost) {
    if (hasHost)
        return {Door::machine, Door::person, Door::code};
    return {Door::machine, Door::code};
}

QString title(Door door) {
    switch (door) {
        case Door::machine:
            return QStringLiteral("New machine");
        case Door::person:
            return QStringLiteral("Add a person");
        case Door::code:
            return QStringLiteral("Device code");
    }
    return {};
}

bool showsInstallLine(const AgentTokenResponse& token, bool prefersInstallLine) {
    // commandLine() dereferences installCommand whenever this is true, so the has_value() test has
    // to stay part of the answer.
    return prefersInstallLine && token.installCommand.has_value();
}

QString commandLine(const AgentTokenResponse& token, bool prefersInstallLine) {
    return showsInstallLine(token, prefersInstallLine) ? *token.installCommand : token.command;
}

QList<ProseRun> installHint(const QString& command) {
    ProseRun before;
    before.text = QStringLiteral("Already installed there? Run ");
    ProseRun code;
    // sudo belongs to the code run so that it reads as one command; the spaces around it come from
    // the neighbouring runs.
    code.text = QStringLiteral("sudo ") + command;
    code.code = true;
    ProseRun after;
    after.text = QStringLiteral(" instead.");
    return {before, code, after};
}

std::optional<QString> failure(const HostsFailure& failure) {
    if (failure.isUnauthorised())
        return std::nullopt;
    return failure.text();
}

}  // namespace varnu::EnrolTexts
