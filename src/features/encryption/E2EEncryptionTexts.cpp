/*
 * Turns the model's data into the words, dot roles and order the encryption settings show. The
 * functions keep no state, and those that speak of a time take the current one as an argument, so
 * the same input gives the same text. The host ordering and the pin rows share one labelling rule,
 * hostLabel, so the sort follows the names on screen.
 */
#include "features/encryption/E2EEncryptionTexts.h"

#include <algorithm>
#include <array>

namespace varnu::E2EEncryptionTexts {

// The sign of the difference picks the wording and its size picks the unit: 90 seconds past gives
// 90 / 60 = 1, "1 minute ago", and 10800 seconds ahead gives "in 3 hours". An invalid date makes
// secsTo return 0, which reads as "just now".
QString relativeTime(const QDateTime& at, const QDateTime& now) {
    const qint64 seconds = at.secsTo(now);
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    struct Unit {
        qint64 seconds;
        const char* name;
    };
    // Largest first, as the loop stops at the first unit that fits. Months count 30 days and years
    // 365, so 364 days read "12 months ago".
    static constexpr std::array<Unit, 7> kUnits{{{365 * 86400, "year"},
                                                 {30 * 86400, "month"},
                                                 {7 * 86400, "week"},
                                                 {86400, "day"},
                                                 {3600, "hour"},
                                                 {60, "minute"},
                                                 {1, "second"}}};
    if (magnitude < 1)
        return QStringLiteral("just now");
    for (const Unit& unit : kUnits) {
        const qint64 count = magnitude / unit.seconds;
        if (count < 1)
            continue;
        QString amount = QString::number(count) + u' ' + QString::fromLatin1(unit.name);
        if (count != 1)
            amount += u's';
        return seconds < 0 ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
    }
    return QStringLiteral("just now");
}

// For refused and unreachable the registration's own text ends the line, with no full stop added.
FactLine registrationLine(const E2EDeviceRegistry::Registration& registration,
                          const QDateTime& now) {
    using Kind = E2EDeviceRegistry::Registration::Kind;
    switch (registration.kind) {
        case Kind::registered:
            return {Role::Success, QStringLiteral("Registered with your account ") +
                                       relativeTime(registration.at, now) + u'.'};
        case Kind::refused:
            return {Role::Danger,
                    QStringLiteral("Your account refused this key: ") + registration.text};
        case Kind::unreachable:
            return {Role::Warning, QStringLiteral("Couldn't reach your account to register it: ") +
                                       registration.text};
        case Kind::never:
            return {Role::TextFaint,
                    QStringLiteral("Not registered yet \u2014 it registers itself the first time "
                                   "you open an encrypted workspace.")};
        case Kind::inFlight:
            return {Role::TextFaint, QStringLiteral("Registering\u2026")};
    }
    return {};
}

// True for inFlight too; the section disables the button while the model is registering.
bool offersRegistration(const E2EDeviceRegistry::Registration& registration) {
    return registration.kind != E2EDeviceRegistry::Registration::Kind::registered;
}

QString hostLabel(const QString& hostId, const HostList& hosts) {
    const auto it = std::find_if(hosts.cbegin(), hosts.cend(),
                                 [&](const AgentHost& h) { return h.id == hostId; });
    if (it == hosts.cend())
        return hostId;
    return it->nickname.value_or(it->hostname);
}

// Each label is looked up once and sorted with its id. "beta", "alpha" and "Alpha" come out as
// "Alpha", "alpha", "beta"; hosts with equal labels keep the order in which the pins are iterated.
QStringList orderedHostIds(const HostTrustStore::Pins& pins, const HostList& hosts) {
    std::vector<std::pair<QString, QString>> labelled;  // label, id
    labelled.reserve(pins.size());
    for (const auto& [id, pin] : pins)
        labelled.emplace_back(hostLabel(id, hosts), id);
    // QString's operator< compares UTF-16 code units: no locale, case-sensitive.
    std::stable_sort(labelled.begin(), labelled.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList ids;
    ids.reserve(qsizetype(labelled.size()));
    for (const auto& entry : labelled)
        ids.append(entry.second);
    return ids;
}

// confirmedAt is left out for an adopted pin, as no comparison took place here.
QString pinFootnote(const PinnedHost& pin, const QDateTime& now) {
    if (pin.origin == PinnedHost::Origin::account)
        return QStringLiteral(
            "Adopted from a verification you made on another device. Nobody has compared this "
            "fingerprint on this computer.");
    return QStringLiteral("Fingerprint compared on this computer ") +
           relativeTime(pin.confirmedAt, now) + u'.';
}

// A full stop follows the text of an unavailable resolution, so "Timed out" reads "Couldn't reach
// that machine's keys: Timed out. Try again in a moment." nullopt goes to the kinds that call for
// a dialog instead.
std::optional<QString> resolutionNotice(const HostTrustService::Resolution& resolution) {
    using Kind = HostTrustService::Resolution::Kind;
    switch (resolution.kind) {
        case Kind::serverInconsistent:
            return QStringLiteral(
                "The key Varnu served for that machine doesn't match the fingerprint it "
                "published for it. Don't trust it. Run `varnu-agent doctor` on the host and "
                "compare before doing anything else.");
        case Kind::unavailable:
            return QStringLiteral("Couldn't reach that machine's keys: ") + resolution.text +
                   QStringLiteral(". Try again in a moment.");
        case Kind::hostHasNoKey:
            return QStringLiteral(
                "That machine hasn't published an encryption key yet. Restart the agent on it "
                "\u2014 it registers the key when it reconnects.");
        case Kind::trusted:
        case Kind::needsConfirmation:
        case Kind::keyChanged:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace varnu::E2EEncryptionTexts
