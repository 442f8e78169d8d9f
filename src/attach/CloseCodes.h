#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <variant>

namespace varnu {

// What the owner of an attach-style socket does after it closed.
struct CloseClass {
    struct Retry {
        bool operator==(const Retry&) const = default;
    };
    struct Reauthenticate {
        bool operator==(const Reauthenticate&) const = default;
    };
    struct Restart {
        bool operator==(const Restart&) const = default;
    };
    struct Stuck {
        QString label;
        int code = 0;
        bool operator==(const Stuck&) const = default;
    };
    struct Terminal {
        QString label;
        bool operator==(const Terminal&) const = default;
    };

    std::variant<Retry, Reauthenticate, Restart, Stuck, Terminal> value;

    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    bool operator==(const CloseClass&) const = default;
};

// The application close codes of the attach sockets and the policy that classifies a close.
class CloseCodes {
public:
    CloseCodes() = delete;

    static QString label(int code);
    // Codes after which reconnecting cannot help without outside action.
    static const QSet<int>& stuckCodes();
    // `numeric`: the close code (0 when none); `reason`: the close reason, if any;
    // `lastErrorCode`: the code of the error frame the owner kept for this connection.
    static CloseClass classify(int numeric, const std::optional<QString>& reason,
                               const std::optional<QString>& lastErrorCode);
    // The application code a close stands for: the kept error frame's code, else the close
    // reason read as one, else the close code itself when it is an application code.
    static std::optional<int> resolveCode(int numeric, const std::optional<QString>& reason,
                                          const std::optional<QString>& lastErrorCode);
};

}  // namespace varnu
