/*
 * Reduces whatever a service call threw to an AuthFailure. The pointer must hold an exception,
 * since rethrowing a null one is undefined behaviour.
 */
#include "features/auth/AuthService.h"

namespace varnu {

AuthFailure authFailureFrom(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const AuthRejected& rejected) {
        // This handler must come before the std::exception one, its base class; otherwise the
        // carried failure would be lost and only the text of what() would remain.
        return rejected.failure;
    } catch (const std::exception& e) {
        AuthFailure f;
        f.apiError = false;
        f.description = QString::fromUtf8(e.what());
        return f;
    } catch (...) {
        AuthFailure f;
        f.apiError = false;
        f.description = QStringLiteral("Something went wrong.");
        return f;
    }
}

}  // namespace varnu
