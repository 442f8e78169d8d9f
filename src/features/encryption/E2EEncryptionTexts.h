#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "design/Palette.h"
#include "e2e/E2EDeviceRegistry.h"
#include "e2e/HostTrustService.h"
#include "e2e/HostTrustStore.h"
#include "state/HostList.h"
#include "wire/WireAgentHosts.h"

namespace varnu {

// The texts, dot colours and orders of the encryption settings sections, as plain
// functions so they are checked without widgets.
namespace E2EEncryptionTexts {

struct FactLine {
    Role dot = Role::TextFaint;
    QString text;
    bool operator==(const FactLine&) const = default;
};

// "2 minutes ago", "in 3 hours": the largest whole unit, spelt out.
QString relativeTime(const QDateTime& at, const QDateTime& now);

FactLine registrationLine(const E2EDeviceRegistry::Registration& registration,
                          const QDateTime& now);
// Whether "Register now" is offered for this state.
bool offersRegistration(const E2EDeviceRegistry::Registration& registration);

// A host's name in the list: its nickname, else its hostname; a host no longer in the
// organisation goes by its id.
QString hostLabel(const QString& hostId, const HostList& hosts);
// The pinned hosts by label, plain code-point order (upper case before lower case).
QStringList orderedHostIds(const HostTrustStore::Pins& pins, const HostList& hosts);

QString pinFootnote(const PinnedHost& pin, const QDateTime& now);

// The line a resolution without a question leaves in the section; none when it asks one.
std::optional<QString> resolutionNotice(const HostTrustService::Resolution& resolution);

inline constexpr char kKeyChangedWhileOpen[] =
    "This host's key changed while the dialog was open. Close this and verify again.";
inline constexpr char kNoLongerHasKey[] = "That machine no longer has an encryption key published.";

}  // namespace E2EEncryptionTexts

}  // namespace varnu
