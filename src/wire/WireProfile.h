#pragma once

#include <qcoro/qcorotask.h>

#include "wire/WireMe.h"

namespace varnu {

class APIClient;

// POST "me/profile": the first-run profile and the two agreements; the answer is not read.
QCoro::Task<> completeProfile(APIClient& api, CompleteProfileRequest request);

}  // namespace varnu
