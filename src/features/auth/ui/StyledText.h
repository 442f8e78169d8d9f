#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextDocument>
#include <QWidget>
#include <optional>

#include "design/Palette.h"

namespace varnu {

// Wrapping text made of runs, each in a palette colour of its own (a subtitle that names an
// address in a brighter colour). Runs are inserted as plain text, never parsed as markup.
class StyledText : public QWidget {
    Q_OBJECT
public:
    struct Run {
        QString text;
        std::optional<Role> role;  // nullopt: the widget's base colour
    };

    StyledText(QFont font, Role baseRole, QWidget* parent = nullptr);

    void setRuns(QList<Run> runs);
    void setText(const QString& text) { setRuns({{text, std::nullopt}}); }
    void setBaseRole(Role role);
    Role baseRole() const { return m_baseRole; }
    // The whole text, as a screen reader and tests read it.
    QString plainText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    QFont m_font;
    Role m_baseRole;
    QList<Run> m_runs;
    mutable QTextDocument m_doc;
};

}  // namespace varnu
