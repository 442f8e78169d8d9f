#include "design/ui/ProseView.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <cmath>

#include "design/BillingFormat.h"
#include "design/VarnuFont.h"
#include "design/ui/Themed.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

ProseView::ProseView(const QString& markdown, qreal pointSize, Role role, QWidget* parent)
    : QWidget(parent), m_markdown(markdown), m_points(pointSize), m_role(role) {
    setObjectName(QStringLiteral("proseView"));
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_doc.setDocumentMargin(0);
    rebuild();
    followTheme(this, [this] { rebuild(); });
}

void ProseView::setMarkdown(const QString& markdown) {
    m_markdown = markdown;
    m_runs.reset();
    rebuild();
}

void ProseView::setRuns(QList<ProseRun> runs) {
    m_runs = std::move(runs);
    rebuild();
}

void ProseView::rebuild() {
    const Palette& pal = currentPalette();
    m_doc.clear();
    m_doc.setDefaultFont(VarnuFont::font(VarnuFont::Face::Regular, m_points));
    QTextCursor cursor(&m_doc);
    const QList<ProseRun> runs = m_runs ? *m_runs : BillingFormat::prose(m_markdown);
    for (const ProseRun& run : runs) {
        QTextCharFormat f;
        f.setFont(run.code ? VarnuFont::monospace(m_points)
                           : VarnuFont::font(
                                 run.strong ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular,
                                 m_points));
        f.setFontItalic(run.emphasis);
        f.setFontStrikeOut(run.strike);
        f.setForeground(pal.color(m_role));
        if (!run.link.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(run.link.toString());
            f.setForeground(pal.accent);
        }
        // insertText takes the text literally: line breaks and spaces stay as written.
        cursor.insertText(run.text, f);
    }
    m_doc.setTextWidth(width() > 0 ? width() : -1);
    setAccessibleName(m_doc.toPlainText());
    updateGeometry();
    update();
}

QString ProseView::linkAt(const QPointF& pos) const {
    return m_doc.documentLayout()->anchorAt(pos);
}

int ProseView::heightForWidth(int width) const {
    QTextDocument* doc = m_doc.clone();
    doc->setTextWidth(width);
    const int h = int(std::ceil(doc->size().height()));
    delete doc;
    return h;
}

QSize ProseView::sizeHint() const {
    const int w = width() > 0 ? width() : 400;
    return QSize(w, heightForWidth(w));
}

QSize ProseView::minimumSizeHint() const {
    return QSize(40, heightForWidth(std::max(40, width())));
}

void ProseView::resizeEvent(QResizeEvent*) {
    m_doc.setTextWidth(width());
}

void ProseView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_doc.drawContents(&p);
}

void ProseView::mouseMoveEvent(QMouseEvent* e) {
    setCursor(linkAt(e->position()).isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void ProseView::mouseReleaseEvent(QMouseEvent* e) {
    const QString href = linkAt(e->position());
    if (e->button() == Qt::LeftButton && !href.isEmpty())
        ExternalLinks::open(QUrl(href));
}

}  // namespace varnu
