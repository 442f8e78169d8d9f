#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace varnu {

// The rows of the browse-roots sheet and the rules they are judged by. The rows are filled
// once, from a load that succeeded; until then (and after a failed load) nothing can be
// edited or saved, so a save never replaces folders the person was not shown.
class BrowseRootsEditor {
public:
    struct Entry {
        QUuid id;
        QString value;  // as typed
        bool operator==(const Entry&) const = default;
    };
    enum class Load { loading, failed, ready };

    static constexpr int kMaxRoots = 32;
    static constexpr int kMaxLength = 500;  // characters as the person sees them

    explicit BrowseRootsEditor(bool mayEdit = true) : m_mayEdit(mayEdit) {}

    // Spaces and tabs off both ends; line breaks stay.
    static QString trimmed(const QString& value);
    // What is wrong with one trimmed path; nothing for a blank one.
    static std::optional<QString> complaint(const QString& trimmedPath);

    Load load() const { return m_load; }
    const std::optional<QString>& loadFailure() const { return m_failure; }
    // A load is under way again ("Try again").
    void reloading();
    // The outcome of the sheet's load: the stored paths, or why they could not be read.
    // Only the first successful load fills the rows.
    void loaded(const std::vector<QString>& paths);
    void loadFailed(QString text);

    bool mayEdit() const { return m_mayEdit; }
    bool canEdit() const { return m_mayEdit && m_load == Load::ready; }
    const QList<Entry>& rows() const { return m_rows; }
    // Adds a blank row; false when editing is closed or the rows are full.
    bool add();
    bool canAdd() const { return canEdit() && m_rows.size() < kMaxRoots; }
    void remove(const QUuid& id);
    void edit(const QUuid& id, const QString& value);

    // The first thing that stops a save, in words.
    std::optional<QString> firstProblem() const;
    bool canSave() const { return canEdit() && !firstProblem(); }
    // The trimmed, non-blank paths in row order.
    std::vector<QString> toSave() const;

    // The path the machine refused at the last save.
    void setRejected(std::optional<QString> path) { m_rejected = std::move(path); }
    // The line under a row: its complaint, else the refusal note when it names this row.
    std::optional<QString> noteFor(const Entry& entry) const;

private:
    bool m_mayEdit;
    Load m_load = Load::loading;
    bool m_filled = false;
    std::optional<QString> m_failure;
    QList<Entry> m_rows;
    std::optional<QString> m_rejected;
};

}  // namespace varnu
