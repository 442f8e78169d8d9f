#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "design/Palette.h"
#include "design/ui/PaintedList.h"

namespace varnu {

// One file or folder as the upload sheets list it: its symbol and name, short notes after the
// name (a size, a time, "Unusable name", "Delete?"), then its text buttons.
struct UploadFileRow {
    struct Note {
        Note(QString text, Role role = Role::TextFaint, int minWidth = 0)
            : text(std::move(text)), role(role), minWidth(minWidth) {}
        QString text;
        Role role;
        int minWidth;  // right-aligned in at least this much room
        bool operator==(const Note&) const = default;
    };
    struct Button {
        Button(QString text, QString toolTip = {}, bool enabled = true)
            : text(std::move(text)), toolTip(std::move(toolTip)), enabled(enabled) {}
        QString text;
        QString toolTip;
        bool enabled;
        bool operator==(const Button&) const = default;
    };

    QString name;  // its identity in the list, and its text
    QString symbol;
    Role symbolRole = Role::TextDim;
    Role nameRole = Role::Text;
    QString nameToolTip;  // over the name
    QString toolTip;      // over the rest of the row
    QList<Note> notes;
    QList<Button> buttons;
    bool selected = false;
    // A name that is not one plain name is listed, never pressed or opened.
    bool usable = true;

    bool operator==(const UploadFileRow&) const = default;
};

// The rows of the uploaded files and of the host's folders, painted from their records: a
// folder of thousands costs the rows in view. Rows are compared with the ones shown, so a new
// selection or a row that asks "Delete?" repaints that row alone and the list keeps its place.
// A row is pressed (selected) by a click, the keyboard's arrows and assistive technology,
// opened by a double click or Return, and its buttons act as buttons do.
class UploadFileList final : public PaintedList {
    Q_OBJECT
public:
    UploadFileList(int rowHeight, QWidget* parent = nullptr);

    void setRows(std::vector<UploadFileRow> rows);
    // Marks the row of this name selected and no other (none: no row), repainting only the
    // rows that changed.
    void select(const std::optional<QString>& name);
    const std::vector<UploadFileRow>& rows() const { return m_rows; }
    int indexOf(const QString& name) const;

    // What a click on a usable row does (none: rows are not pressed), what opening it does,
    // and what its buttons do, given the row's index. Each may change the rows or close the
    // sheet: the list touches nothing of itself after calling one.
    std::function<void(int row)> onPress;
    std::function<void(int row)> onOpen;
    std::function<void(int row, int button)> onButton;

protected:
    int rowCount() const override { return int(m_rows.size()); }
    int rowHeight(int, int) const override { return m_rowHeight; }
    void paintRow(QPainter& painter, int row, const QRect& rect,
                  const PaintedRowState& state) const override;
    QList<PaintedListPart> rowParts(int row, const QRect& rect) const override;
    bool rowPressable(int row) const override;
    void pressRow(int row) override;
    void openRow(int row) override;
    void currentMoved(int row) override;
    bool rowSelected(int row) const override;
    QString rowToolTip(int row, const QPoint& pos) const override;
    QString rowAccessibleName(int row) const override;
    QString rowAccessibleDescription(int row) const override;

private:
    struct Geometry {
        QRect symbol;
        QRect name;
        QList<QRect> notes;
        QList<QRect> buttons;
    };
    Geometry geometry(const UploadFileRow& row, const QRect& rect) const;

    int m_rowHeight;
    std::vector<UploadFileRow> m_rows;
    int m_selected = -1;
};

}  // namespace varnu
