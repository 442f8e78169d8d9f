#include "attach/ViewerFrames.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace varnu {

const QSet<QString>& ViewerFrames::allowed() {
    static const QSet<QString> kAllowed{
        QStringLiteral("hello"), QStringLiteral("ping"), QStringLiteral("transcript.subscribe"),
        QStringLiteral("transcript.more"), QStringLiteral("transcript.unsubscribe")};
    return kAllowed;
}

std::optional<ViewerFrames::Head> ViewerFrames::head(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const auto string = [&o](const char* key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1StringView(key));
        return v.isString() ? std::optional(v.toString()) : std::nullopt;
    };
    Head h;
    h.type = string("type");
    h.reason = string("reason");
    h.code = string("code");
    const QJsonValue available = o.value(QLatin1StringView("available"));
    if (available.isBool())
        h.available = available.toBool();
    return h;
}

ViewerHostCheck::Esito ViewerHostCheck::check(const std::optional<QString>& promised,
                                              const std::optional<QString>& served) {
    const QString p = promised.value_or(QString()).trimmed().toLower();
    const QString s = served.value_or(QString()).trimmed().toLower();
    if (p.isEmpty() || s.isEmpty())
        return Esito::unverifiable;
    return p == s ? Esito::match : Esito::mismatch;
}

}  // namespace varnu
