// The head of a frame on a shared conversation's watch socket, read without decoding the
// rest: a head exactly for a JSON object, each field exactly the member of the right type,
// the same head from the object's own compact text, and the host-key comparison symmetric.

#include <QJsonDocument>
#include <QJsonObject>

#include "attach/ViewerFrames.h"
#include "common/FuzzCheck.h"

using namespace varnu;

namespace {

std::optional<QString> stringMember(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1StringView(key));
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString text = QString::fromUtf8(bytes);
    const std::optional<ViewerFrames::Head> head = ViewerFrames::head(text);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    FUZZ_CHECK(head.has_value() == doc.isObject());
    if (head) {
        const QJsonObject o = doc.object();
        FUZZ_CHECK(head->type == stringMember(o, "type"));
        FUZZ_CHECK(head->reason == stringMember(o, "reason"));
        FUZZ_CHECK(head->code == stringMember(o, "code"));
        const QJsonValue available = o.value(QLatin1StringView("available"));
        FUZZ_CHECK(head->available ==
                   (available.isBool() ? std::optional(available.toBool()) : std::nullopt));
        const QString compact = QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
        FUZZ_CHECK(ViewerFrames::head(compact) == head);
    }

    // The host check: either half of the input against the other, both ways.
    const QString promised = text.left(text.size() / 2);
    const QString served = text.mid(text.size() / 2);
    using E = ViewerHostCheck::Esito;
    const E there = ViewerHostCheck::check(promised, served);
    FUZZ_CHECK(there == ViewerHostCheck::check(served, promised));
    FUZZ_CHECK(ViewerHostCheck::check(promised, std::nullopt) == E::unverifiable);
    FUZZ_CHECK(ViewerHostCheck::check(promised, promised) ==
               (promised.trimmed().isEmpty() ? E::unverifiable : E::match));
    if (there == E::match)
        FUZZ_CHECK(promised.trimmed().toLower() == served.trimmed().toLower());
    return 0;
}
