#include "features/diff/DiffGitPath.h"

#include <QByteArray>

namespace varnu::DiffGitPath {

namespace {

constexpr QStringView kHeader = u"diff --git ";

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// Reads one C-quoted string that starts at `from` (at its opening quote). Gives the index
// just past the closing quote, or -1 when the string does not close.
qsizetype quotedEnd(QStringView text, qsizetype from) {
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u'"')
            return i + 1;
    }
    return -1;
}

std::optional<QString> withoutPrefix(const QString& name) {
    if (name.isEmpty() || name == u"/dev/null")
        return std::nullopt;
    if (name.startsWith(u"a/") || name.startsWith(u"b/")) {
        QString rest = name.mid(2);
        if (rest.isEmpty())
            return std::nullopt;
        return rest;
    }
    return name;
}

}  // namespace

QString unquote(QStringView text) {
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
        return text.toString();
    const QByteArray in = text.mid(1, text.size() - 2).toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '\\' || i + 1 >= in.size()) {
            out.append(c);
            continue;
        }
        const char next = in[i + 1];
        switch (next) {
            case '"':
                out.append('"');
                ++i;
                continue;
            case '\\':
                out.append('\\');
                ++i;
                continue;
            case 't':
                out.append('\t');
                ++i;
                continue;
            case 'r':
                out.append('\r');
                ++i;
                continue;
            case 'n':
                out.append('\n');
                ++i;
                continue;
            default:
                break;
        }
        if (isOctal(next)) {
            unsigned value = 0;
            qsizetype j = i + 1;
            for (int n = 0; n < 3 && j < in.size() && isOctal(in[j]); ++n, ++j)
                value = value * 8 + unsigned(in[j] - '0');
            out.append(char(value & 0xFF));
            i = j - 1;
            continue;
        }
        out.append('\\');
    }
    return QString::fromUtf8(out);
}

std::optional<QString> stripDiffPrefix(QStringView text) {
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0)
        text = text.left(tab);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // A quoted name may come with blanks around it from other tools; a plain one keeps
    // every space, since git writes a name ending in spaces exactly so.
    const QStringView trimmed = text.trimmed();
    if (trimmed.size() >= 2 && trimmed.front() == u'"' && trimmed.back() == u'"')
        return withoutPrefix(unquote(trimmed));
    return withoutPrefix(text.toString());
}

std::optional<QString> headerPath(QStringView line) {
    if (!line.startsWith(kHeader))
        return std::nullopt;
    QStringView rest = line.mid(kHeader.size());
    if (rest.endsWith(u'\r'))
        rest.chop(1);
    if (rest.startsWith(u'"')) {
        // "a/..." then a space, then the other side, plain or quoted.
        const qsizetype end = quotedEnd(rest, 0);
        if (end < 0 || end + 1 >= rest.size() || rest[end] != u' ')
            return std::nullopt;
        return stripDiffPrefix(rest.mid(end + 1));
    }
    if (rest.endsWith(u'"')) {
        // A plain first side and a quoted second: the quoted side is the one that starts
        // after a space and reads to the very end.
        for (qsizetype at = rest.indexOf(u" \""); at >= 0; at = rest.indexOf(u" \"", at + 1)) {
            if (quotedEnd(rest, at + 1) == rest.size())
                return stripDiffPrefix(rest.mid(at + 1));
        }
        return std::nullopt;
    }
    // Two plain sides: git names the same file on both unless it renames or copies, and
    // then its own lines name both paths. Split where the halves agree.
    if ((rest.size() - 1) % 2 == 0 && rest.size() > 5) {
        const qsizetype half = (rest.size() - 1) / 2;
        const QStringView a = rest.left(half);
        const QStringView b = rest.mid(half + 1);
        if (rest[half] == u' ' && a.startsWith(u"a/") && b.startsWith(u"b/") &&
            a.mid(2) == b.mid(2))
            return withoutPrefix(b.toString());
    }
    const qsizetype at = rest.lastIndexOf(u" b/");
    if (at < 0)
        return std::nullopt;
    return withoutPrefix(rest.mid(at + 1).toString());
}

}  // namespace varnu::DiffGitPath
