#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace varnu {

class JsonReader;

// What a reader of a shared conversation may send on its watch socket, and a look at the
// head of any frame without decoding the rest.
struct ViewerFrames {
    struct Head {
        std::optional<QString> type;
        std::optional<bool> available;
        std::optional<QString> reason;
        std::optional<QString> code;
        bool operator==(const Head&) const = default;
        static Head fromJson(const JsonReader& r);
    };
    // "hello", "ping", "transcript.subscribe", "transcript.more", "transcript.unsubscribe".
    static const QSet<QString>& allowed();
    // Every JSON object gives a head, a mistyped member leaving only its field empty;
    // anything else gives none.
    static std::optional<Head> head(const QByteArray& utf8);
    static std::optional<Head> head(const QString& text);
};

// Whether the host key a share vouches for is the one the host publishes.
struct ViewerHostCheck {
    enum class Esito { match, mismatch, unverifiable };
    // Compared trimmed and in lower case; either side empty cannot be verified.
    static Esito check(const std::optional<QString>& promised,
                       const std::optional<QString>& served);
};

}  // namespace varnu
