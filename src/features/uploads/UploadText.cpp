#include "features/uploads/UploadText.h"

#include <algorithm>

#include "features/files/FilesTypes.h"
#include "wire/WireUploads.h"

namespace varnu::UploadText {

namespace {
bool shellSafe(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'-' || c == u'/';
}

bool printableAscii(QChar c) {
    return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}
}  // namespace

QString shellQuote(const QString& path) {
    if (path.isEmpty())
        return QStringLiteral("''");
    if (std::all_of(path.begin(), path.end(), shellSafe))
        return path;
    if (std::all_of(path.begin(), path.end(), printableAscii)) {
        QString body = path;
        body.replace(u'\'', QStringLiteral("'\\''"));
        return u'\'' + body + u'\'';
    }
    // Anything else is typed as printable ASCII only: a control would act as a key (Ctrl-C,
    // Return, ESC), and a byte at or above 0x80 arriving alone reads as a Meta key in a
    // C-locale readline. $'…' spells every such byte of the UTF-8 as \xHH; \x takes at most
    // two hex digits, so what follows stays itself.
    QString out = QStringLiteral("$'");
    for (const char byte : path.toUtf8()) {
        const auto b = quint8(byte);
        if (b == '\\' || b == '\'') {
            out += u'\\';
            out += QChar(b);
        } else if (b >= 0x20 && b <= 0x7E) {
            out += QChar(b);
        } else {
            out += QStringLiteral("\\x%1").arg(int(b), 2, 16, QChar(u'0'));
        }
    }
    return out + u'\'';
}

bool canType(const QString& path) {
    return !path.contains(QChar(0));
}

QString randomUploadId() {
    return newUploadId();
}

std::optional<QString> listedPath(const QString& relDir, const QString& name) {
    if (!FilesPath::isPlainName(name) || relDir.startsWith(u'/'))
        return std::nullopt;
    for (const QStringView part : QStringView(relDir).split(u'/'))
        if (part == u"..")
            return std::nullopt;
    const QString path = FilesPath::join(relDir, name);
    if (!canType(path))
        return std::nullopt;
    return path;
}

}  // namespace varnu::UploadText
