#pragma once

#include <QString>
#include <optional>

namespace varnu {

// Where a return from the web app's account pages came from, by the family of names the
// web app may use for it.
enum class VarnuAuthReturn { signup, invite, verify, reset, welcome };

// A link of the app's own "varnu" scheme, read into a route. Pure: nothing here touches the
// network, storage or a window.
struct VarnuLink {
    enum class Kind { workspace, invitation, authReturn, unknown, dashboard, settings };

    Kind kind = Kind::dashboard;
    // workspace: the workspace id; invitation: the token; unknown: the whole link.
    QString value;
    // authReturn only: absent when the kind is missing or not one the app knows.
    std::optional<VarnuAuthReturn> authReturn;

    bool operator==(const VarnuLink&) const = default;

    // Absent unless the text is a URL whose scheme is "varnu" (any letter case); every
    // such URL gives one route.
    static std::optional<VarnuLink> parse(const QString& url);

    // The invitation token in pasted text: a "varnu" invitation link, an http(s) link whose
    // path holds "/invitations/<token>", or a bare token (20 or more characters of the
    // base64url alphabet). Anything else gives none.
    static std::optional<QString> invitationToken(const QString& text);

    // The family a name belongs to, compared after lower-casing; others give none.
    static std::optional<VarnuAuthReturn> authReturnNamed(const QString& name);
};

}  // namespace varnu
