#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>

namespace varnu::dev {

// Strict standard Base64 (RFC 4648 section 4), as the protocol writes it: a multiple of four
// characters of the alphabet, "=" only as the last one or two; anything else gives nothing.
// Read from the text as it is, without a narrowed copy: every chunk of an upload passes here.
std::optional<QByteArray> decodeBase64(QStringView text);

}  // namespace varnu::dev
