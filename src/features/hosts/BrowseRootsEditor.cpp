/*
 * Keeps a list of folder rows from load to save. loaded() fills the rows and opens editing, and
 * add(), remove() and edit() do nothing until then. Rows keep the text as typed; trimming happens
 * when a row is judged or collected, so complaint(), firstProblem(), noteFor() and toSave() all
 * work on the same trimmed form.
 */
#include "features/hosts/BrowseRootsEditor.h"

#include <QSet>

#include "design/BillingFormat.h"

namespace varnu {

QString BrowseRootsEditor::trimmed(const QString& value) {
    // Separator_Space also covers the no-break space, which pasted text may carry. A value of
    // blanks alone ends with both indexes equal and gives an empty string.
    auto blank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype from = 0;
    qsizetype to = value.size();
    while (from < to && blank(value[from]))
        ++from;
    while (to > from && blank(value[to - 1]))
        --to;
    return value.mid(from, to - from);
}

std::optional<QString> BrowseRootsEditor::complaint(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("Has to be an absolute path, starting with /.");
    if (path == QLatin1String("/"))
        return QStringLiteral("The whole filesystem isn't allowed — name a folder inside it.");
    // Compares whole segments, so "/srv/../etc" is refused while "/srv/a..b" passes.
    if (path.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QStringLiteral("..")))
        return QStringLiteral("No .. segments — write the path out in full.");
    if (BillingInput::length(path) > kMaxLength)
        return QStringLiteral("Too long: %1 characters is the limit.").arg(kMaxLength);
    return std::nullopt;
}

void BrowseRootsEditor::reloading() {
    // A list that is already ready stays ready, so a reload doesn't close editing.
    if (m_load == Load::failed)
        m_load = Load::loading;
}

void BrowseRootsEditor::loaded(const std::vector<QString>& paths) {
    m_failure.reset();
    m_load = Load::ready;
    // A later load clears the failure but leaves the rows, or it would overwrite edits in
    // progress. An empty first load counts as filled too.
    if (m_filled)
        return;
    m_filled = true;
    m_rows.clear();
    // The fresh id tells rows apart even when their text is equal or blank; remove() and edit()
    // find a row by it.
    for (const QString& p : paths)
        m_rows.append(Entry{QUuid::createUuid(), p});
}

void BrowseRootsEditor::loadFailed(QString text) {
    if (m_filled)
        return;
    m_load = Load::failed;
    m_failure = std::move(text);
}

bool BrowseRootsEditor::add() {
    if (!canAdd())
        return false;
    m_rows.append(Entry{QUuid::createUuid(), QString()});
    return true;
}

void BrowseRootsEditor::remove(const QUuid& id) {
    if (!canEdit())
        return;
    m_rows.removeIf([&](const Entry& e) { return e.id == id; });
}

void BrowseRootsEditor::edit(const QUuid& id, const QString& value) {
    if (!canEdit())
        return;
    for (Entry& e : m_rows)
        if (e.id == id)
            e.value = value;
}

std::optional<QString> BrowseRootsEditor::firstProblem() const {
    // Rows are judged one by one before the list as a whole, so a malformed path is reported ahead
    // of a duplicate. The path leads the message: "srv" gives "srv: Has to be an absolute path,
    // starting with /."
    for (const Entry& e : m_rows) {
        const QString t = trimmed(e.value);
        if (const std::optional<QString> c = complaint(t))
            return t + QStringLiteral(": ") + *c;
    }
    const std::vector<QString> paths = toSave();
    QSet<QString> seen;
    for (const QString& p : paths) {
        if (seen.contains(p))
            return QStringLiteral("The same folder is listed twice.");
        seen.insert(p);
    }
    // canAdd() stops at 32 rows, but loaded() takes as many as it is given, so the limit is needed
    // here as well. Blank rows don't count.
    if (paths.size() > size_t(kMaxRoots))
        return QStringLiteral("%1 folders is the maximum.").arg(kMaxRoots);
    return std::nullopt;
}

std::vector<QString> BrowseRootsEditor::toSave() const {
    std::vector<QString> out;
    for (const Entry& e : m_rows) {
        const QString t = trimmed(e.value);
        if (!t.isEmpty())
            out.push_back(t);
    }
    return out;
}

std::optional<QString> BrowseRootsEditor::noteFor(const Entry& entry) const {
    const QString t = trimmed(entry.value);
    if (std::optional<QString> c = complaint(t))
        return c;
    // Compared with the row's current text, so the note goes away as soon as the refused path is
    // edited.
    if (m_rejected && !t.isEmpty() && *m_rejected == t)
        return QStringLiteral("The machine refused this one.");
    return std::nullopt;
}

}  // namespace varnu
