#pragma once

#include <QString>
#include <optional>

#include "platform/Graphemes.h"

namespace varnu::AuthChecks {

// Trimmed of white space and line breaks at both ends; nothing else changes.
QString trimmed(const QString& text);

// The reset token inside a pasted reset link, or the pasted text itself (trimmed) when it is
// a bare token, not a URL, or a URL without a usable "token" query item.
QString resolvedResetToken(const QString& link);

inline constexpr int kMinResetTokenLength = 20;
inline constexpr int kMinPasswordLength = 12;

// The confirm stage's local checks in their order (token, password length, match): the
// first failing sentence, or nullopt when the request may be sent.
std::optional<QString> resetConfirmProblem(const QString& token, const QString& password,
                                           const QString& confirm);

// The sign-up input a local check is about, so its sentence can sit under it.
enum class SignUpInput { email, password, confirm, terms };
struct SignUpProblem {
    SignUpInput input;
    QString text;
    bool operator==(const SignUpProblem&) const = default;
};

// Sign-up's local checks in their order: e-mail, password length, match, terms.
std::optional<SignUpProblem> signUpCheck(const QString& trimmedEmail, const QString& password,
                                         const QString& confirm, bool acceptedTerms);
// The sentence of the first failing check.
std::optional<QString> signUpProblem(const QString& trimmedEmail, const QString& password,
                                     const QString& confirm, bool acceptedTerms);

// An invite code may hold only letters, numbers (any script), "-" and "_".
bool inviteCodeCharactersAllowed(const QString& trimmedCode);

}  // namespace varnu::AuthChecks
