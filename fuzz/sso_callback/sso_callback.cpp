// The URL the browser sends back after a single sign-on: every input gives exactly one
// answer, its values are never blank or padded, and the trip's verifier is the one carried.

#include "common/FuzzCheck.h"
#include "features/auth/SsoCallback.h"

using namespace varnu;

namespace {

bool clean(const QString& s) {
    return !s.isEmpty() && s == s.trimmed();
}

bool cleanOrAbsent(const std::optional<QString>& s) {
    return !s || clean(*s);
}

void check(const QString& url) {
    const QString verifier = QStringLiteral("verifier-of-this-trip");
    const SsoAttempt attempt = SsoCallback::readSignIn(url, verifier);
    switch (attempt.kind) {
        case SsoAttempt::Kind::code:
            FUZZ_CHECK(clean(attempt.code) && attempt.verifier == verifier);
            break;
        case SsoAttempt::Kind::needsInvite:
            FUZZ_CHECK(clean(attempt.handoff.request) && attempt.handoff.verifier == verifier);
            FUZZ_CHECK(cleanOrAbsent(attempt.handoff.email) &&
                       cleanOrAbsent(attempt.handoff.reason));
            break;
        case SsoAttempt::Kind::stop:
            FUZZ_CHECK(clean(attempt.stop.code));
            FUZZ_CHECK(cleanOrAbsent(attempt.stop.email) && cleanOrAbsent(attempt.stop.reason));
            break;
        case SsoAttempt::Kind::cancelled:
            FUZZ_CHECK(false);  // only the person closing the browser cancels
    }
    FUZZ_CHECK(clean(SsoCallback::readLink(url)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check(QString::fromUtf8(fuzz::bytes(data, size)));
    check(fuzz::units(data, size));
    return 0;
}
