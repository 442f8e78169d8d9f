/*
 * Pure checks on what a person types into the sign-up and reset forms, with no state and no
 * network. The form checks stop at the first problem and return its sentence, or nothing when the
 * input passes. Lengths are counted in graphemes, not in UTF-16 units.
 */
#include "features/auth/AuthChecks.h"

#include <QUrl>
#include <QUrlQuery>

namespace varnu::AuthChecks {

QString trimmed(const QString& text) {
    return text.trimmed();
}

// Accepts a whole link or a bare token. A query of a=1&token=abc gives abc; text without "token=",
// or that does not parse as a URL with a query, comes back trimmed but otherwise unchanged.
QString resolvedResetToken(const QString& link) {
    const QString raw = link.trimmed();
    if (!raw.contains(QLatin1String("token=")))
        return raw;
    const QUrl url(raw, QUrl::StrictMode);
    if (!url.isValid() || !url.hasQuery())
        return raw;
    const QUrlQuery query(url);
    // Full decoding turns percent escapes back into characters, so token=a%2Bb gives a+b.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (const auto& [name, value] : items) {
        if (name != QLatin1String("token"))
            continue;
        // The first parameter named exactly "token" decides, even if another follows; when it is
        // empty the whole input is returned.
        return value.isEmpty() ? raw : value;
    }
    return raw;
}

std::optional<QString> resetConfirmProblem(const QString& token, const QString& password,
                                           const QString& confirm) {
    if (graphemeCount(token) < kMinResetTokenLength)
        return QStringLiteral(
            "That doesn't look like a reset link. Paste the whole link from the email.");
    if (graphemeCount(password) < kMinPasswordLength)
        return QStringLiteral("Password must be at least 12 characters.");
    if (password != confirm)
        return QStringLiteral("Passwords don't match.");
    return std::nullopt;
}

// The order of the checks decides what is reported: an empty email with a short password names the
// email. The email is tested only for being empty, so the caller must trim it first.
std::optional<SignUpProblem> signUpCheck(const QString& trimmedEmail, const QString& password,
                                         const QString& confirm, bool acceptedTerms) {
    if (trimmedEmail.isEmpty())
        return SignUpProblem{SignUpInput::email, QStringLiteral("Enter your email address.")};
    if (graphemeCount(password) < kMinPasswordLength)
        return SignUpProblem{SignUpInput::password,
                             QStringLiteral("Password must be at least 12 characters.")};
    if (password != confirm)
        return SignUpProblem{SignUpInput::confirm, QStringLiteral("Passwords don't match.")};
    if (!acceptedTerms)
        return SignUpProblem{SignUpInput::terms,
                             QStringLiteral("Please accept the terms to continue.")};
    return std::nullopt;
}

std::optional<QString> signUpProblem(const QString& trimmedEmail, const QString& password,
                                     const QString& confirm, bool acceptedTerms) {
    if (auto problem = signUpCheck(trimmedEmail, password, confirm, acceptedTerms))
        return problem->text;
    return std::nullopt;
}

// An empty code passes, since there is no character to refuse.
bool inviteCodeCharactersAllowed(const QString& code) {
    // Judge each user-perceived character by its first code point, so a letter with a
    // combining accent counts as the letter it is.
    for (const QString& character : graphemes(code)) {
        const QList<uint> points = character.toUcs4();
        const char32_t first = points.isEmpty() ? 0 : points.front();
        // An e followed by U+0301 is one grapheme whose first code point is the letter e, so it
        // passes; a space is refused. An empty list gives 0, which is no letter or digit and is
        // refused too.
        if (!(first == U'-' || first == U'_' || QChar::isLetterOrNumber(first)))
            return false;
    }
    return true;
}

}  // namespace varnu::AuthChecks
