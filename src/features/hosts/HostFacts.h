#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "features/hosts/HostsNotice.h"
#include "wire/WireAgentHosts.h"

namespace varnu {

struct Palette;

// The words, colours and tones the host screens show for a host and its coding-agent scan,
// so every screen says the same thing about the same state. Pure functions; the ones that
// need the time are given it.
namespace HostFacts {

struct Line {
    Line(QString text, HostsTone tone, std::optional<QString> detail = std::nullopt)
        : text(std::move(text)), tone(tone), detail(std::move(detail)) {}
    QString text;
    HostsTone tone = HostsTone::quiet;
    std::optional<QString> detail;
    bool operator==(const Line&) const = default;
};

struct BuildState {
    enum class Kind { reported, current, outdated, unsupported, unknown };
    Kind kind = Kind::unknown;
    qint64 build = 0;             // the host's build (not for unknown)
    std::optional<qint64> other;  // outdated: the newest; unsupported: the oldest supported
    bool operator==(const BuildState&) const = default;
};

enum class Identity { pending, active, suspended, unrecognised, none };
enum class CLIPresence { ready, notExecutable, offPath, missing };

QColor statusColor(const AgentHost& host, const Palette& palette);
QString statusWord(const AgentHost& host);
std::optional<QString> hardware(const AgentHost& host);
QString notYoursNote(const AgentHost& host);
Identity identity(const AgentHost& host);
Line identityDetail(const AgentHost& host);
Line identityShort(const AgentHost& host);
BuildState build(const AgentHost& host, std::optional<qint64> latest);
std::optional<QString> buildText(const BuildState& state);
std::optional<Line> unsupportedNote(const AgentHost& host);
std::optional<Line> neverConnected(const AgentHost& host, const QDateTime& now);
std::optional<Line> upgradeNotice(const AgentHost& host);
bool wantsYou(const AgentHost& host);
CLIPresence presence(const HostCLI& cli);
std::optional<QString> cliMeasuredLine(const HostCLIsResponse& report, const QDateTime& now);
std::optional<Line> cliProbeCaveat(const HostCLIsResponse& report);
std::optional<Line> cliOffPathNotice(const HostCLIsResponse& report);
std::optional<Line> cliNotExecutableNotice(const HostCLIsResponse& report);
std::optional<Line> cliSearchNotice(const HostCLIsResponse& report);
std::optional<QString> cliBinaryNote(const HostCLI& cli);
// "a", "a and b", "a, b and c".
QString listed(const QStringList& items);

}  // namespace HostFacts

}  // namespace varnu
