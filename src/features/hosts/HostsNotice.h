#pragma once

#include <QString>
#include <QUuid>
#include <optional>

#include "platform/Tone.h"

namespace varnu {

// The tone of a line the host screens show.
using HostsTone = Tone;

// The banner of the last hosts action's outcome. Every notice has a fresh id, so a second
// notice with the same words still shows as new.
struct HostsNotice {
    QUuid id;
    std::optional<QString> hostId;  // absent: not tied to one host
    QString text;
    std::optional<QString> detail;
    HostsTone tone = HostsTone::done;

    bool operator==(const HostsNotice&) const = default;
    static HostsNotice make(std::optional<QString> hostId, QString text, HostsTone tone,
                            std::optional<QString> detail = std::nullopt) {
        return {QUuid::createUuid(), std::move(hostId), std::move(text), std::move(detail), tone};
    }
};

// A question a hosts action asks before it goes on. The model holds it until a presenter
// answers it; only the confirming answer proceeds.
struct HostsConfirmation {
    QUuid id;
    QString title;
    QString message;
    QString confirmTitle;  // the first button; the second is always "Cancel"
    bool warning = true;   // false: an ordinary approval or an agent update

    bool operator==(const HostsConfirmation&) const = default;
};

}  // namespace varnu
