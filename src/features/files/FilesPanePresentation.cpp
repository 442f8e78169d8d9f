/*
 * Turns the state of a FilesModel into the words and buttons the panes show. Every function works
 * from its arguments alone and keeps nothing between calls, so a result describes one moment and
 * has to be asked for again once the model changes. A failed listing is split in two: listNote
 * only raises a flag with no text of its own, while actions picks the buttons that go with the
 * failure.
 */
#include "features/files/FilesPanePresentation.h"

#include <QLocale>

namespace varnu::FilesPanePresentation {

QString lastName(const QString& path) {
    if (path.isEmpty() || path == u"/")
        return path;
    QString p = path;
    if (p.endsWith(u'/'))
        p.chop(1);
    // With no slash lastIndexOf gives -1, so the cut starts at 0 and the whole name is returned.
    return p.mid(p.lastIndexOf(u'/') + 1);
}

std::optional<Note> listNote(const FilesModel& m) {
    using Phase = FilesModel::Phase;
    // The first four checks all need an empty list, so neither loading nor a failure replaces rows
    // already held. The three phases are tested before the plain empty case; otherwise a folder
    // still being read would be called empty.
    const bool empty = m.entries().empty();
    if (m.phase() == Phase::idle && empty)
        return Note{QStringLiteral("Nothing loaded."),
                    QStringLiteral("Varnu stopped waiting for ") + m.context().hostLabel + u'.',
                    false, false, QStringLiteral("Try again")};
    if (m.phase() == Phase::loading && empty) {
        QString folder = lastName(m.path());
        // An empty path has no last name, so the host's label stands in for it.
        if (folder.isEmpty())
            folder = m.context().hostLabel;
        return Note{QStringLiteral("Reading ") + folder + u'\u2026', {}, true, false, std::nullopt};
    }
    if (m.phase() == Phase::failed && empty)
        return Note{{}, {}, false, true, std::nullopt};
    if (empty)
        return Note{QStringLiteral("This folder is empty."), {}, false, false, std::nullopt};
    if (m.visibleEntries().empty())
        return Note{
            QStringLiteral("Nothing here matches \u201c") + m.filter() + QStringLiteral("\u201d."),
            QString::number(m.entries().size()) + QStringLiteral(" items in this folder."), false,
            false, std::nullopt};
    return std::nullopt;
}

std::vector<ActionButton> actions(const FilesModel& m, const FilesFailure& failure) {
    std::vector<ActionButton> out;
    if (failure.retryable)
        out.push_back({QStringLiteral("Try again"), Action::tryAgain});
    if (failure.offersHostRoute)
        out.push_back({QStringLiteral("Browse ") + m.context().hostLabel, Action::browseHost});
    if (m.route() == FilesRoute::host && !m.path().isEmpty())
        out.push_back({QStringLiteral("Home folder"), Action::homeFolder});
    if (m.canGoBack())
        out.push_back({QStringLiteral("Back"), Action::back});
    return out;
}

QString meta(const FilesPreview& p) {
    QStringList parts;
    const QLocale locale;
    const QString bytes = locale.formattedDataSize(p.bytes, 1, QLocale::DataSizeSIFormat);
    // `bytes` measures the text held, which is less than the file when the text was cut; "first"
    // marks that, with the total when it is known.
    if (!p.truncated)
        parts << bytes;
    else if (p.totalBytes)
        parts << QStringLiteral("first ") + bytes + QStringLiteral(" of ") +
                     locale.formattedDataSize(*p.totalBytes, 1, QLocale::DataSizeSIFormat);
    else
        parts << QStringLiteral("first ") + bytes + QStringLiteral(" \u2014 the file is longer");
    parts << (p.lineCount == 1 ? QStringLiteral("1 line")
                               : QString::number(p.lineCount) + QStringLiteral(" lines"));
    if (p.modified) {
        const QString date = locale.toString(p.modified->toLocalTime(), QLocale::ShortFormat);
        // An invalid date formats to an empty string, and adding it would leave a dangling
        // separator.
        if (!date.isEmpty())
            parts << date;
    }
    return parts.join(u" \u00b7 ");
}

QString counts(const FilesModel& m) {
    // One folder among four entries gives "1 folder, 3 files"; if two of the four are visible, "2
    // shown" is added.
    const int folders = m.folderCount();
    const int files = int(m.entries().size()) - folders;
    QString out = QString::number(folders) +
                  (folders == 1 ? QStringLiteral(" folder, ") : QStringLiteral(" folders, ")) +
                  QString::number(files) +
                  (files == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
    const size_t shown = m.visibleEntries().size();
    if (shown != m.entries().size())
        out += QStringLiteral(" \u00b7 ") + QString::number(shown) + QStringLiteral(" shown");
    return out;
}

}  // namespace varnu::FilesPanePresentation
