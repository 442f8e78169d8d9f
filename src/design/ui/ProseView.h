#pragma once

#include <QTextDocument>
#include <QWidget>

#include "design/BillingFormat.h"
#include "design/Palette.h"

namespace varnu {

// Server-supplied prose with inline Markdown (strong, emphasis, code, links), built as
// document formats, never as markup. It wraps to its width; clicking a link opens it only
// when it is http or https.
class ProseView : public QWidget {
    Q_OBJECT
public:
    ProseView(const QString& markdown, qreal pointSize, Role role, QWidget* parent = nullptr);

    void setMarkdown(const QString& markdown);
    // Pieces already styled, shown exactly as given: no text of theirs is read as Markdown.
    void setRuns(QList<ProseRun> runs);
    QString plainText() const { return m_doc.toPlainText(); }
    const QTextDocument& document() const { return m_doc; }
    // The link under a point (in widget coordinates), empty when none.
    QString linkAt(const QPointF& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void rebuild();

    QString m_markdown;
    std::optional<QList<ProseRun>> m_runs;
    qreal m_points;
    Role m_role;
    QTextDocument m_doc;
};

}  // namespace varnu
