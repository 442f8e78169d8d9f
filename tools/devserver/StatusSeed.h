#pragma once

#include <QDateTime>

#include "wire/WireStatus.h"

namespace varnu::dev {

// The demo's public status: three components with 90 days of checks (the relay degraded
// today), one incident still open and one resolved.
PublicStatusResponse seededPublicStatus(const QDateTime& now);

}  // namespace varnu::dev
