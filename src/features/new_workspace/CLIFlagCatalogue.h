#pragma once

#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

#include "wire/WireWorkspaces.h"

namespace varnu {

// One flag a coding agent's command line may be started with, as the options panel offers
// it: a check box titled `title`, a control for its value, and `blurb` under the row while
// it is on.
struct CLIFlag {
    // The flag takes one free-text value; `placeholder` shows in the empty field.
    struct Value {
        QString placeholder;
        bool operator==(const Value&) const = default;
    };
    // The flag takes one value out of `choices`, in menu order; the first is the default.
    struct Choice {
        QStringList choices;
        bool operator==(const Choice&) const = default;
    };
    // The flag takes no value.
    struct Toggle {
        bool operator==(const Toggle&) const = default;
    };
    using Shape = std::variant<Value, Choice, Toggle>;

    QString flag;  // exactly as it goes on the command line, "--model"
    QString title;
    QString blurb;
    Shape shape;

    bool operator==(const CLIFlag&) const = default;

    bool isToggle() const { return std::holds_alternative<Toggle>(shape); }
    // The first choice of a choice flag; empty otherwise.
    QString defaultChoice() const;
    // The tokens the flag adds for `value`: [flag] for a toggle; [flag, value trimmed] for
    // the others, nothing when the trimmed value is empty.
    QStringList tokens(const QString& value) const;
};

// The fixed flags offered for each coding agent, in the order of their rows and of their
// tokens on the command line. The stub and unknown agents offer none.
namespace CLIFlagCatalogue {
const std::vector<CLIFlag>& flags(CLIAgent agent);
}  // namespace CLIFlagCatalogue

// The program the host starts for an agent: "claude", "codex", "cursor-agent", "gemini",
// "opencode"; an em dash for stub and unknown.
QString cliCommandName(CLIAgent agent);

}  // namespace varnu
