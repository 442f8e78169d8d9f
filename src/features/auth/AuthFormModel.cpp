/*
 * Brackets a form's call: beginCall marks it busy and drops the old failure, endCall stores a new
 * one and frees it. Both go through assign, so the view hears only of real changes.
 */
#include "features/auth/AuthFormModel.h"

namespace varnu {

AuthFormModel::AuthFormModel(AuthService& service, QObject* parent)
    : QObject(parent), m_service(service) {}

void AuthFormModel::beginCall() {
    assign(m_busy, true);
    assign(m_error, std::optional<QString>());
}

void AuthFormModel::endCall(const std::optional<QString>& failure) {
    // The failure is stored before busy drops, so a view that renders on the last signal finds
    // both in place.
    if (failure)
        assign(m_error, failure);
    assign(m_busy, false);
}

}  // namespace varnu
