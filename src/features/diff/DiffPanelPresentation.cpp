/*
 * Turns the state of the diff model and its entries into the words and colour roles that the diff
 * panel shows. The functions keep no state; each derives its answer from its arguments, and the
 * footer also from the current locale. Two groups build on each other: the role functions map a
 * status or a line kind to a palette role, and the command text passes its path through the shell
 * quoting. Callers rely on the order of checks inside the functions, above all on when the note
 * for an open row is absent.
 */
#include "features/diff/DiffPanelPresentation.h"

#include <algorithm>

#include <QLocale>

#include "features/diff/DiffModel.h"

namespace varnu::DiffPanelPresentation {

// The gate decides first, so a closed gate hides a list or failure the model may still hold. Past
// it, a failure takes the whole body only while nothing has ever been answered; after a first
// answer the list stays, even when a later read fails.
Body body(const DiffModel& model) {
    switch (model.gate()) {
        case DiffModel::Gate::notGit:
            return Body::notGit;
        case DiffModel::Gate::zeroKnowledge:
            return Body::zeroKnowledge;
        case DiffModel::Gate::open:
            break;
    }
    if (!model.everAnswered())
        return model.failure() ? Body::failureOnly : Body::waiting;
    return Body::list;
}

QString fileCount(int files) {
    return files == 1 ? QStringLiteral("1 file")
                      : QString::number(files) + QStringLiteral(" files");
}

QString footer(const QDateTime& readAt, bool pollsOnItsOwn, bool workspaceEnded) {
    // The locale's long time style (hours, minutes, seconds) without its time zone.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // In Qt's time formats "t" stands for the time zone. Removing it can leave a space at the end,
    // as "h:mm:ss AP t" becomes "h:mm:ss AP ", which is why the format is trimmed below.
    format.remove(u't');
    QString out = QStringLiteral("read at ") +
                  QLocale().toString(readAt.toLocalTime().time(), format.trimmed());
    // The end of the session is looked at only when polling has stopped; while the diff still
    // polls, workspaceEnded changes nothing.
    if (!pollsOnItsOwn)
        out += workspaceEnded ? QStringLiteral(" · session ended, so nothing is changing")
                              : QStringLiteral(" · not refreshing on its own");
    return out;
}

QString tooltip(const DiffEntry& entry) {
    if (entry.oldPath)
        return *entry.oldPath + QStringLiteral(" \u2192 ") + entry.path;
    return entry.path;
}

Role statusRole(const QString& code) {
    switch (diffStatusMark(code)) {
        case DiffStatusMark::ordinary:
            return Role::TextMid;
        case DiffStatusMark::untracked:
            return Role::TextDim;
        case DiffStatusMark::ignored:
            return Role::TextFaint;
        case DiffStatusMark::conflict:
            return Role::Danger;
    }
    // Reached only for a value outside the enumerators handled above; it falls back to the
    // ordinary colour.
    return Role::TextMid;
}

Role lineRole(DiffLine::Kind kind) {
    switch (kind) {
        case DiffLine::Kind::addition:
            return Role::Success;
        case DiffLine::Kind::removal:
            return Role::Danger;
        case DiffLine::Kind::context:
            return Role::TextMid;
        case DiffLine::Kind::hunk:
            return Role::TextDim;
        case DiffLine::Kind::meta:
            return Role::TextFaint;
    }
    return Role::TextMid;
}

// Gives no note in exactly one case: the entry has a chunk and that chunk is not binary.
// DiffListView::relayout reads entry.chunk without a further check on the strength of this, so a
// new path that returns nullopt must keep a chunk present.
std::optional<QString> emptyBodyNote(const DiffEntry& entry, bool diffTruncated) {
    if (entry.chunk && entry.chunk->isBinary)
        return QStringLiteral(
            "Binary file — git can't show this as text. The change is real; "
            "there is just nothing to read here.");
    if (entry.chunk)
        return std::nullopt;
    // The status is asked before the truncation flag: an untracked or ignored file has its own
    // reason for being absent, and blaming the size cap would mislead even when the diff was cut.
    switch (diffStatusMark(entry.code)) {
        case DiffStatusMark::untracked:
            return QStringLiteral(
                "Untracked, so git has no earlier version to compare against. "
                "Run git add on the host and it will show up here.");
        case DiffStatusMark::ignored:
            return QStringLiteral("Ignored by .gitignore. git never diffs it.");
        default:
            break;
    }
    if (diffTruncated)
        return QStringLiteral(
            "Not in this diff — it was cut off at the size cap before "
            "reaching this file.");
    return QStringLiteral("git listed this file as ") + entry.label +
           QStringLiteral(" but produced no diff for it.");
}

QString moreLines(int hidden) {
    // The space at the end matters: the list view appends the command directly after this text.
    return QString::number(hidden) + QStringLiteral(" more lines in this file. ");
}

QString gitDiffCommand(const QString& path) {
    // "--" already keeps a path from reading as an option; the quoting keeps the shell
    // from splitting, globbing or expanding it.
    return QStringLiteral("git diff HEAD -- ") + shellQuoted(path);
}

// Tries three forms in turn: the bare text, $'...' when a control character occurs, and plain
// single quotes otherwise. So src/a.cpp stays as it is, "my file" becomes 'my file', and a, tab, b
// becomes $'a\x09b'.
QString shellQuoted(const QString& text) {
    // An empty text counts as not plain and ends up as '', since without quotes the argument would
    // vanish from the command.
    bool plain = !text.isEmpty();
    for (const QChar c : text) {
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c == u'/' ||
                          c == u'-' || c == u'+' || c == u',' || c == u'@' || c == u'%';
        if (!safe) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    const auto isControl = [](QChar c) {
        // Covers the range below the space, DEL, and 0x80 to 0x9F.
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    };
    if (std::any_of(text.begin(), text.end(), isControl)) {
        // The quoting of bash, zsh and ksh that spells bytes: \xHH takes at most two digits,
        // so a digit after one stays itself.
        QString out = QStringLiteral("$'");
        for (const QChar c : text) {
            // Inside $'...' a backslash starts an escape and a quote ends the word, so both get a
            // backslash in front.
            if (c == u'\\' || c == u'\'') {
                out += u'\\';
                out += c;
            } else if (isControl(c)) {
                // The escapes spell bytes, not code points, so the character goes through UTF-8
                // first: U+0085 is written \xc2\x85. The cast to quint8 keeps a byte above 0x7F
                // from turning into a negative number where char is signed.
                for (const char byte : QString(c).toUtf8())
                    out += QStringLiteral("\\x%1").arg(int(quint8(byte)), 2, 16, QChar(u'0'));
            } else {
                out += c;
            }
        }
        return out + u'\'';
    }
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        // Nothing can be escaped inside single quotes, so the word is closed, a quote is added
        // with a backslash, and the word is opened again: it's becomes 'it'\''s'.
        if (c == u'\'')
            out += QStringLiteral("'\\''");
        else
            out += c;
    }
    return out + u'\'';
}

}  // namespace varnu::DiffPanelPresentation
