#include "features/uploads/UploadText.h"

#include <algorithm>

#include "wire/WireUploads.h"

namespace varnu::UploadText {

namespace {
bool shellSafe(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'-' || c == u'/';
}

bool isControl(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u < 0xA0);
}
}  // namespace

QString shellQuote(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("''");
    if (std::all_of(path.begin(), path.end(), shellSafe))
        return path;
    if (std::any_of(path.begin(), path.end(), isControl)) {
        // $'…' spells bytes: \xHH takes at most two hex digits, so what follows stays itself.
        QString out = QStringLiteral("$'");
        for (const QChar c : path) {
            if (c == u'\\' || c == u'\'') {
                out += u'\\';
                out += c;
            } else if (isControl(c)) {
                for (const char byte : QString(c).toUtf8())
                    out += QStringLiteral("\\x%1").arg(int(quint8(byte)), 2, 16, QChar(u'0'));
            } else {
                out += c;
            }
        }
        return out + u'\'';
    }
    QString body = path;
    body.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + body + u'\'';
}

QString randomUploadId() {
    return newUploadId();
}

}  // namespace varnu::UploadText
