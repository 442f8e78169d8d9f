#pragma once

#include <QAbstractScrollArea>
#include <optional>
#include <vector>

#include "features/files/FilesTypes.h"

namespace varnu {

// The entries of one folder, one 24-pt row each (symbol, name, and the size or date the
// list is sorted by), drawn in one scrolling surface so a 10,000-entry folder stays cheap.
// A click activates a row (a folder opens, a file previews); the arrow keys move the
// selection and Return activates it.
class FilesListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FilesListView(QWidget* parent = nullptr);

    void setEntries(std::vector<FSEntry> entries, FilesSort sort, const QString& folder,
                    const std::optional<QString>& selection);
    const std::vector<FSEntry>& entries() const { return m_entries; }
    // The row of an entry, in viewport coordinates (for tests).
    QRect rowRect(const QString& name) const;
    // For the accessible face: a row by its index, the selected one, and activating one.
    QRect rowRectAt(int row) const;
    int selectedRow() const { return m_selected; }
    void activateRow(int row);

Q_SIGNALS:
    // The rows were replaced (another folder, order or listing).
    void entriesChanged();
    void activated(const FSEntry& entry);
    void selected(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int rowAt(int y) const;
    void relayout();
    void ensureVisible(int row);

    std::vector<FSEntry> m_entries;
    FilesSort m_sort = FilesSort::name;
    QString m_folder;
    int m_selected = -1;
    int m_hover = -1;
};

}  // namespace varnu
