/*
 * Holds the rules behind the file browser's small values: sort names, preview measurements, the
 * identity line, refusal texts, size texts and path arithmetic. Refusals come in two kinds, those
 * judged from an entry's name and size before any content is read, and those worded for a name
 * that cannot be a file's. The path helpers work on strings alone and never consult a file system,
 * so they suit paths that belong to another machine.
 */
#include "features/files/FilesTypes.h"

#include <QSet>

namespace varnu {

QString rawText(FilesSort sort) {
    switch (sort) {
        case FilesSort::name:
            return QStringLiteral("name");
        case FilesSort::size:
            return QStringLiteral("size");
        case FilesSort::modified:
            return QStringLiteral("modified");
    }
    return {};
}

std::optional<FilesSort> filesSortFrom(const QString& raw) {
    // Matching goes through rawText, so each spelling lives in one place and the comparison is
    // case-sensitive. A new sort must be added to this list as well, or its text will not be read
    // back.
    for (FilesSort s : {FilesSort::name, FilesSort::size, FilesSort::modified}) {
        if (rawText(s) == raw)
            return s;
    }
    return std::nullopt;
}

FilesPreview FilesPreview::make(QString path, QString name, QString text,
                                std::optional<qint64> totalBytes, bool truncated,
                                std::optional<QDateTime> modified) {
    FilesPreview p;
    p.path = std::move(path);
    p.name = std::move(name);
    // Both measurements are taken before `text` is moved into the preview below; after the move it
    // could no longer be relied on.
    p.bytes = text.toUtf8().size();
    // A last line without a line feed still counts: "a\nb" and "a\nb\n" both give 2, and an empty
    // text gives 0.
    p.lineCount = text.isEmpty() ? 0 : text.count(u'\n') + (text.endsWith(u'\n') ? 0 : 1);
    p.text = std::move(text);
    p.totalBytes = totalBytes;
    p.truncated = truncated;
    p.modified = std::move(modified);
    return p;
}

std::optional<QString> FilesPreview::clipped(const QString& text, qint64 maxBytes) {
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    qint64 bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // UTF-8 width of a single UTF-16 unit: one byte below 0x80, two below 0x800, three
        // otherwise.
        qint64 width = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        qsizetype units = 1;
        // A surrogate pair is one character of four bytes, so it is kept or dropped whole. With a
        // limit of 5, "aé" followed by an emoji takes 1 + 2 bytes, the next 4 would reach 7, and
        // the cut falls before the emoji.
        if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            width = 4;
            units = 2;
        }
        if (bytes + width > maxBytes)
            return text.left(i);
        bytes += width;
        i += units - 1;
    }
    return std::nullopt;
}

QString FilesIdentity::statusLine() const {
    switch (kind) {
        case Kind::mapped:
            return QStringLiteral("reading as ") + username + QStringLiteral(" (uid ") +
                   QString::number(uid) + u')';
        case Kind::notApproved:
            return username + QStringLiteral(" \u00b7 mapping ") + status;
        case Kind::unmapped:
            break;
    }
    // Reached only by the unmapped kind, since the other two return inside the switch.
    return QStringLiteral("no UNIX mapping \u00b7 the agent uses its own account");
}

namespace {

const QSet<QString>& binaryExtensions() {
    // Built once on first use. Entries must be lower case and without the dot, because the lookup
    // lowercases the extension first.
    static const QSet<QString> set = {
        "png",  "jpg",  "jpeg",   "gif",     "webp",     "bmp",   "ico",  "tif",   "tiff",
        "heic", "avif", "pdf",    "zip",     "gz",       "tgz",   "bz2",  "xz",    "zst",
        "7z",   "rar",  "tar",    "jar",     "war",      "class", "so",   "dylib", "dll",
        "exe",  "bin",  "o",      "a",       "wasm",     "mp3",   "mp4",  "m4a",   "mov",
        "avi",  "mkv",  "wav",    "flac",    "ogg",      "webm",  "woff", "woff2", "ttf",
        "otf",  "eot",  "sqlite", "sqlite3", "db",       "pyc",   "pyo",  "pack",  "idx",
        "dmg",  "pkg",  "img",    "iso",     "keystore", "jks",   "p12",  "pfx"};
    return set;
}

}  // namespace

FilesRefusal FilesRefusal::unsafeName(const QString& name) {
    QString shown = name;
    // A NUL has no visible form, so the headline shows the replacement character in its place.
    shown.replace(QChar(0), QChar(0xFFFD));
    QString why;
    if (name.isEmpty())
        why = QStringLiteral("The host listed an entry without a name.");
    else if (name == u"." || name == u"..")
        why = QStringLiteral("\"") + name +
              QStringLiteral("\" names a folder, not an entry of this one.");
    else if (name.contains(QChar(0)))
        why = QStringLiteral("Its name holds a NUL character, which no file name can.");
    else
        why = QStringLiteral("Its name holds a slash, so it would lead out of this folder.");
    return FilesRefusal{
        (name.isEmpty() ? QStringLiteral("This entry") : shown) +
            QStringLiteral(" can't be opened."),
        why + QStringLiteral(" The host sent a name no file can have, so Varnu shows it but "
                             "won't open it or build a path from it.")};
}

QString fileSizeText(qint64 bytes) {
    if (bytes < 1000)
        return QString::number(bytes) +
               (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes);
    // Starts at -1 because the first division leads to "KB" at index 0. Values here are at least
    // 1000, so the loop runs at least once and the index is valid; it stops at 4, the last unit.
    int unit = -1;
    while (value >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    // One decimal below ten, none above, and a ".0" is dropped: 1,234,567 gives "1.2 MB",
    // 12,345,678 gives "12 MB" and 1000 gives "1 KB".
    const int decimals = value < 10 ? 1 : 0;
    QString number = QString::number(value, 'f', decimals);
    if (number.endsWith(u".0"))
        number.chop(2);
    return number + u' ' + QLatin1StringView(units[unit]);
}

std::optional<FilesRefusal> FilesRefusal::before(const FSEntry& entry) {
    if (entry.size == 0)
        return FilesRefusal{entry.name + QStringLiteral(" is empty."),
                            QStringLiteral("Zero bytes on disk.")};
    const qsizetype dot = entry.name.lastIndexOf(u'.');
    // The dot must come after the first character, so ".png" counts as a name without an
    // extension, while "a.tar.GZ" yields "gz".
    const QString extension = dot > 0 ? entry.name.mid(dot + 1).toLower() : QString();
    if (!extension.isEmpty() && binaryExtensions().contains(extension))
        return binary(entry.name, entry.size);
    return std::nullopt;
}

FilesRefusal FilesRefusal::binary(const QString& name, std::optional<qint64> size) {
    // Without a known size the sentence simply starts at "binary data".
    const QString prefix = size ? fileSizeText(*size) + QStringLiteral(" of ") : QString();
    return {name + QStringLiteral(" isn't text."),
            prefix + QStringLiteral("binary data. Varnu previews text files only — open this one "
                                    "on the host.")};
}

namespace FilesPath {

std::vector<FilesCrumb> crumbs(const QString& path) {
    std::vector<FilesCrumb> out;
    if (path.startsWith(u'/')) {
        out.push_back({QStringLiteral("/"), QStringLiteral("/")});
        QString accumulated;
        // Each crumb carries the full path up to its piece. Skipping empty parts absorbs doubled
        // and trailing slashes: "/srv//app/" gives "/", "/srv" and "/srv/app".
        for (const QString& piece : path.split(u'/', Qt::SkipEmptyParts)) {
            accumulated += u'/' + piece;
            out.push_back({piece, accumulated});
        }
    } else if (!path.isEmpty()) {
        // A path that does not start at the root stays one crumb, as its pieces have no absolute
        // path to lead to.
        out.push_back({path, path});
    }
    return out;
}

std::optional<QString> parent(const QString& path) {
    if (path.isEmpty() || path == u"/")
        return std::nullopt;
    QString p = path;
    // Without this, the last slash of "/srv/app/" would be the trailing one and the folder would
    // become its own parent.
    if (p.endsWith(u'/'))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    // For "/srv" the part left of the slash is empty, so the root is returned by name.
    if (slash == 0)
        return QStringLiteral("/");
    return p.left(slash);
}

bool isInside(const QString& path, const QString& root) {
    if (root.isEmpty())
        return false;
    if (path == root)
        return true;
    // The closing slash keeps "/srv/app2" from passing as inside "/srv/app". A root that already
    // ends in one, such as "/", is used as it is, since "//" would match no ordinary path.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return path.startsWith(prefix);
}

QString join(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

}  // namespace FilesPath

}  // namespace varnu
