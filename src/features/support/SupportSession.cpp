/*
 * Answers questions about the signed-in state through three replaceable functions, which of()
 * binds to the app model. They are called anew for each question, so nothing is cached here.
 */
#include "features/support/SupportSession.h"

#include "state/AppModel.h"

namespace varnu {

SupportSession SupportSession::of(AppModel& model) {
    SupportSession session;
    session.me = [&model]() -> const MeResponse* { return model.me() ? &*model.me() : nullptr; };
    session.phase = [&model] { return model.phase(); };
    session.reload = [&model] { return model.reload(); };
    return session;
}

// A session whose phase function was not set counts as signed out instead of throwing on the call.
bool SupportSession::hasSession() const {
    if (!phase)
        return false;
    const AppPhase now = phase();
    return now.is(AppPhase::Kind::Ready) || now.is(AppPhase::Kind::Reconnecting);
}

bool SupportSession::isLaunching() const {
    return phase && phase().is(AppPhase::Kind::Launching);
}

std::optional<QString> SupportSession::userId() const {
    const MeResponse* answer = me ? me() : nullptr;
    if (!answer)
        return std::nullopt;
    return answer->user.id;
}

}  // namespace varnu
