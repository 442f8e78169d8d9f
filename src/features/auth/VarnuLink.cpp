/*
 * Reads "varnu" links into routes and finds invitation tokens in pasted text. parse reduces a link
 * to decoded path segments and query items, lets the first segment choose the kind and takes the
 * value from the second segment or the query. invitationToken tries parse first, then the path of
 * a web link, then the text as a bare token. The helpers report a missing or undecodable piece as
 * an absent value, and nothing is kept between calls.
 */
#include "features/auth/VarnuLink.h"
#include "platform/Hex.h"
#include "platform/ui/ExternalLinks.h"

#include <QStringDecoder>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace varnu {

namespace {

// Compares code points with ASCII ranges, so letters of other alphabets are refused too. 19
// characters fail and 20 pass.
bool isTokenLike(const QString& text) {
    if (text.size() < 20)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                        (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Percent-decoding that refuses a "%" without two hex digits after it and escapes that do
// not make UTF-8: such a piece is not decodable at all.
std::optional<QString> percentDecoded(const QString& piece) {
    if (!piece.contains(QLatin1Char('%')))
        return piece;
    QByteArray bytes;
    const QByteArray utf8 = piece.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // Both digits must lie inside the text: "%4" has size 2 and is refused, while "%41" has
        // size 3 and gives 4 * 16 + 1 = 65, the letter "A".
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int hi = hexDigitValue(char16_t(uchar(utf8[i + 1])));
        const int lo = hexDigitValue(char16_t(uchar(utf8[i + 2])));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.append(char(hi * 16 + lo));
        i += 2;
    }
    // The bytes are gathered before decoding because one character may span several escapes, as
    // "%C3%A9" does for "é". Stateless makes a sequence cut off at the end count as an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so this must come before hasError is asked.
    QString out = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return out;
}

QString decodedOrSame(const QString& piece) {
    return percentDecoded(piece).value_or(piece);
}

// Pieces between "/", each decoded where it can be, empty ones dropped.
QStringList segmentsOf(const QString& route) {
    QStringList out;
    for (const QString& piece : route.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString decoded = decodedOrSame(piece);
        if (!decoded.isEmpty())
            out.append(decoded);
    }
    return out;
}

// The value of the first query item with one of the names; an item without a value, or
// one that trims to nothing, counts as missing.
std::optional<QString> queryValue(const QList<QPair<QString, QString>>& items,
                                  std::initializer_list<const char*> names) {
    // The first matching name decides: "id=&id=5" gives none, and the second item is never looked
    // at.
    for (const auto& [name, value] : items) {
        const QString lowered = name.toLower();
        for (const char* wanted : names) {
            if (lowered == QLatin1StringView(wanted)) {
                const QString trimmed = value.trimmed();
                if (trimmed.isEmpty())
                    return std::nullopt;
                return trimmed;
            }
        }
    }
    return std::nullopt;
}

// The route text cut at the first "?" (leading ones skipped); unchanged when nothing is left.
QString cutAtQuestionMark(const QString& route) {
    qsizetype start = 0;
    while (start < route.size() && route[start] == QLatin1Char('?'))
        ++start;
    if (start == route.size())
        return route;
    const qsizetype end = route.indexOf(QLatin1Char('?'), start);
    return route.mid(start, end < 0 ? -1 : end - start);
}

}  // namespace

// The table names must be lower case, since the input is lowered before the compare.
std::optional<VarnuAuthReturn> VarnuLink::authReturnNamed(const QString& name) {
    static const struct {
        const char* name;
        VarnuAuthReturn kind;
    } table[] = {
        {"signup", VarnuAuthReturn::signup},       {"signed-up", VarnuAuthReturn::signup},
        {"register", VarnuAuthReturn::signup},     {"invite", VarnuAuthReturn::invite},
        {"invitation", VarnuAuthReturn::invite},   {"accept", VarnuAuthReturn::invite},
        {"verify", VarnuAuthReturn::verify},       {"verified", VarnuAuthReturn::verify},
        {"verify-email", VarnuAuthReturn::verify}, {"reset", VarnuAuthReturn::reset},
        {"password", VarnuAuthReturn::reset},      {"password-reset", VarnuAuthReturn::reset},
        {"welcome", VarnuAuthReturn::welcome},     {"onboarding", VarnuAuthReturn::welcome},
        {"profile", VarnuAuthReturn::welcome},
    };
    const QString lowered = name.toLower();
    for (const auto& entry : table)
        if (lowered == QLatin1StringView(entry.name))
            return entry.kind;
    return std::nullopt;
}

std::optional<VarnuLink> VarnuLink::parse(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1StringView("varnu"))
        return std::nullopt;

    QString route;
    const QString host = url.host(QUrl::FullyDecoded);
    if (!host.isEmpty()) {
        route = host + url.path(QUrl::FullyDecoded);
    } else {
        route = text.mid(6);
        qsizetype slashes = 0;
        while (slashes < route.size() && route[slashes] == QLatin1Char('/'))
            ++slashes;
        route = route.mid(slashes);
    }
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    const QStringList segments = segmentsOf(cutAtQuestionMark(route));

    VarnuLink link;
    // A bare "varnu:" has no segments and keeps the default kind, dashboard.
    if (segments.isEmpty())
        return link;
    const QString first = segments.first().toLower();
    auto valueOf = [&](std::initializer_list<const char*> names) -> std::optional<QString> {
        // A second segment beats the query, even a blank one: it then gives none and the query
        // isn't asked.
        if (segments.size() > 1) {
            const QString second = segments[1].trimmed();
            return second.isEmpty() ? std::nullopt : std::optional(second);
        }
        return queryValue(items, names);
    };
    if (first == u"workspace" || first == u"workspaces") {
        // Without an id the link keeps the default kind and opens as dashboard, unlike an
        // invitation without a token, which becomes unknown.
        if (const auto id = valueOf({"id"})) {
            link.kind = Kind::workspace;
            link.value = *id;
        }
    } else if (first == u"invitation" || first == u"invitations") {
        if (const auto token = valueOf({"token"})) {
            link.kind = Kind::invitation;
            link.value = *token;
        } else {
            link.kind = Kind::unknown;
            link.value = text;
        }
    } else if (first == u"settings" || first == u"preferences") {
        link.kind = Kind::settings;
    } else if (first == u"dashboard" || first == u"home") {
        link.kind = Kind::dashboard;
    } else if (first == u"auth" || first == u"signed-in" || first == u"done") {
        link.kind = Kind::authReturn;
        if (const auto name = valueOf({"reason", "for", "flow"}))
            link.authReturn = authReturnNamed(*name);
    } else {
        link.kind = Kind::unknown;
        link.value = text;
    }
    return link;
}

std::optional<QString> VarnuLink::invitationToken(const QString& pasted) {
    // Trimming comes first, because a space outside the quotes or angle brackets would stop the
    // loops below at once.
    QString text = pasted.trimmed();
    auto isWrapper = [](QChar c) {
        return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"') ||
               c == QLatin1Char('\'');
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWrapper(text[begin]))
        ++begin;
    while (end > begin && isWrapper(text[end - 1]))
        --end;
    text = text.mid(begin, end - begin);
    if (text.isEmpty())
        return std::nullopt;

    const QUrl url(text, QUrl::StrictMode);
    // A bare token is a valid URL too, one without a scheme, so a valid URL that matches neither
    // branch must still reach the last check.
    if (url.isValid()) {
        if (const auto link = parse(text); link && link->kind == Kind::invitation)
            return link->value;
        if (ExternalLinks::isOpenable(url)) {
            // The path stays encoded until it is split, so an escaped "/" remains inside its
            // piece.
            const QStringList pieces = segmentsOf(url.path(QUrl::FullyEncoded));
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const QString lowered = pieces[i].toLower();
                if (lowered != u"invitation" && lowered != u"invitations")
                    continue;
                if (i + 1 < pieces.size() && isTokenLike(pieces[i + 1]))
                    return pieces[i + 1];
                // The first piece with the name settles it; later ones are not tried.
                return std::nullopt;
            }
            return std::nullopt;
        }
    }
    // A "varnu" link of another kind can't pass as a token, since ":" is outside the alphabet.
    if (isTokenLike(text))
        return text;
    return std::nullopt;
}

}  // namespace varnu
