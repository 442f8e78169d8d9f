/*
 * Supplies the watch session's small checks: the frame types a reader may send, the few top-level
 * fields needed to route a frame, and the comparison of host key fingerprints.
 */
#include "attach/ViewerFrames.h"

#include "wire/JsonReader.h"
#include "wire/RecordText.h"

namespace varnu {

const QSet<QString>& ViewerFrames::allowed() {
    static const QSet<QString> kAllowed{
        QStringLiteral("hello"), QStringLiteral("ping"), QStringLiteral("transcript.subscribe"),
        QStringLiteral("transcript.more"), QStringLiteral("transcript.unsubscribe")};
    return kAllowed;
}

// Each field is read on its own, so a wrongly typed "reason" still leaves "type" usable for
// routing.
ViewerFrames::Head ViewerFrames::Head::fromJson(const JsonReader& r) {
    Head h;
    h.type = readLeniently<QString>(r, "type");
    h.reason = readLeniently<QString>(r, "reason");
    h.code = readLeniently<QString>(r, "code");
    h.available = readLeniently<bool>(r, "available");
    return h;
}

std::optional<ViewerFrames::Head> ViewerFrames::head(const QByteArray& utf8) {
    return decodeIfFits<Head>(utf8);
}

std::optional<ViewerFrames::Head> ViewerFrames::head(const QString& text) {
    return head(text.toUtf8());
}

ViewerHostCheck::Esito ViewerHostCheck::check(const std::optional<QString>& promised,
                                              const std::optional<QString>& served) {
    const QString p = promised.value_or(QString()).trimmed().toLower();
    const QString s = served.value_or(QString()).trimmed().toLower();
    // Tested before the comparison, since two empty fingerprints would otherwise count as a match.
    // " AB12" and "ab12" do match, as both become "ab12".
    if (p.isEmpty() || s.isEmpty())
        return Esito::unverifiable;
    return p == s ? Esito::match : Esito::mismatch;
}

}  // namespace varnu
