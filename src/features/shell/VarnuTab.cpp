/*
 * Converts a tab to one id string and back. Settings ids, and host or shared ids with nothing
 * after the prefix, have no way back and parse to none.
 */
#include "features/shell/VarnuTab.h"

namespace varnu {
namespace {

const QChar kMark(0x0001);

QString marked(const char* rest) {
    return QString(kMark) + QLatin1String(rest);
}

}  // namespace

QString VarnuTab::id() const {
    switch (m_kind) {
        case Kind::host:
            return marked("host:") + m_payload;
        case Kind::workspace:
            return m_payload;
        case Kind::shared:
            return marked("shared:") + m_payload;
        case Kind::overview:
            return marked("overview");
        case Kind::news:
            return marked("news");
        case Kind::settings:
            return marked("settings");
    }
    return {};
}

std::optional<VarnuTab> VarnuTab::fromId(const QString& id) {
    if (id == marked("overview"))
        return overview();
    if (id == marked("news"))
        return news();
    const QString hostPrefix = marked("host:");
    if (id.startsWith(hostPrefix)) {
        const QString rest = id.mid(hostPrefix.size());
        return rest.isEmpty() ? std::nullopt : std::optional(host(rest));
    }
    const QString sharedPrefix = marked("shared:");
    if (id.startsWith(sharedPrefix)) {
        const QString rest = id.mid(sharedPrefix.size());
        return rest.isEmpty() ? std::nullopt : std::optional(shared(rest));
    }
    // This test comes last because a workspace id has no prefix of its own: "host:x" without the
    // mark is a workspace, with it the host "x". A marked id that gets this far, such as the
    // settings one, falls through to none.
    if (!id.isEmpty() && !id.startsWith(kMark))
        return workspace(id);
    return std::nullopt;
}

}  // namespace varnu
