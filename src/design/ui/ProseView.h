#pragma once

#include <QWidget>

#include "design/BillingFormat.h"
#include "design/Palette.h"
#include "design/ui/ProseText.h"

namespace varnu {

// Server-supplied prose with inline Markdown (strong, emphasis, code, links), built as
// format ranges, never as markup. It wraps to its width and its text can be selected with the
// mouse and the keyboard and copied. A link names its destination in its tooltip and opens
// (only http and https) when the press and the release were both on it.
class ProseView : public QWidget {
    Q_OBJECT
public:
    ProseView(const QString& markdown, qreal pointSize, Role role, QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    // Pieces already styled, shown exactly as given: no text of theirs is read as Markdown.
    void setRuns(QList<ProseRun> runs);
    QString plainText() const { return m_text.copied(0, int(m_text.text().size())); }
    // The link under a point (in widget coordinates), empty when none.
    QString linkAt(const QPointF& pos) const;
    QString selectedText() const { return m_selection.selectedText(m_text); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void rebuild();

    QString m_markdown;
    std::optional<QList<ProseRun>> m_runs;
    qreal m_points;
    Role m_role;
    mutable ProseText m_text;
    ProseSelection m_selection;
};

}  // namespace varnu
