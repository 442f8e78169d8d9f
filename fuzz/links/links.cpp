// Links of the app's scheme and invitation tokens in pasted text: every input gives a route
// or none without crashing, a token is never blank or padded, a token from anything but the
// app's own link is plain base64url, and whatever token comes out travels in the invitation
// URL as exactly one path segment (or is refused before anything is sent).

#include <QUrl>

#include "common/FuzzCheck.h"
#include "features/auth/VarnuLink.h"
#include "wire/Endpoints.h"

using namespace varnu;

namespace {

bool tokenLike(const QString& s) {
    if (s.size() < 20)
        return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
              u == '-' || u == '_'))
            return false;
    }
    return true;
}

void check(const QString& text) {
    if (const auto link = VarnuLink::parse(text)) {
        FUZZ_CHECK(text.left(6).toLower() == QLatin1StringView("varnu:"));
        if (link->kind == VarnuLink::Kind::workspace || link->kind == VarnuLink::Kind::invitation)
            FUZZ_CHECK(!link->value.isEmpty() && link->value == link->value.trimmed());
        if (link->kind == VarnuLink::Kind::unknown)
            FUZZ_CHECK(link->value == text);
        if (link->kind != VarnuLink::Kind::authReturn)
            FUZZ_CHECK(!link->authReturn);
    }

    const auto token = VarnuLink::invitationToken(text);
    if (!token)
        return;
    FUZZ_CHECK(!token->isEmpty() && *token == token->trimmed());
    if (!text.contains(QLatin1StringView("varnu:"), Qt::CaseInsensitive))
        FUZZ_CHECK(tokenLike(*token));

    const QUrl url = Endpoints::url(QStringList{QStringLiteral("invitations"), *token});
    if (*token == QLatin1StringView(".") || *token == QLatin1StringView("..")) {
        FUZZ_CHECK(!url.isValid());
        return;
    }
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(!url.hasQuery() && !url.hasFragment());
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    const qsizetype at = path.lastIndexOf("/invitations/");
    FUZZ_CHECK(at >= 0);
    const QByteArray segment = path.mid(at + qsizetype(sizeof("/invitations/") - 1));
    FUZZ_CHECK(!segment.contains('/'));
    FUZZ_CHECK(QByteArray::fromPercentEncoding(segment) == token->toUtf8());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Endpoints::setApiBaseForTesting(QUrl(QStringLiteral("https://api.example.test/v1/")));
    check(QString::fromUtf8(fuzz::bytes(data, size)));
    check(fuzz::units(data, size));
    return 0;
}
