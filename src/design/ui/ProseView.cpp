/*
 * A widget around a ProseText and a ProseSelection that turns Qt's events into calls on them. New
 * Markdown, new runs and theme changes all end in rebuild(), which sets the text anew and so drops
 * its layout. For that reason painting and mouse handling prepare the layout at the current width
 * before they use it. The selection decides what a press, drag or key means, and the view repaints
 * and opens the link a release hands back.
 */
#include "design/ui/ProseView.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "design/BillingFormat.h"
#include "design/ui/Themed.h"
#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {
constexpr int kProseViewMinWidth = 40;
constexpr int kProseViewHintWidth = 400;
}  // namespace

ProseView::ProseView(const QString& markdown, qreal pointSize, Role role, QWidget* parent)
    : QWidget(parent), m_markdown(markdown), m_points(pointSize), m_role(role) {
    setObjectName(QStringLiteral("proseView"));
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // over a link.
    setMouseTracking(true);
    // Selecting with the keyboard starts from a click; the text takes no tab stop of its own.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
    followTheme(this, [this] { rebuild(); });
}

void ProseView::setMarkdown(const QString& markdown) {
    m_markdown = markdown;
    // Runs win over Markdown in rebuild(), so they have to go for the new text to show.
    m_runs.reset();
    m_selection.clear();
    rebuild();
}

void ProseView::setRuns(QList<ProseRun> runs) {
    m_runs = std::move(runs);
    // The selection's positions belong to the old text. A theme change keeps them, since rebuild()
    // then sets the same text.
    m_selection.clear();
    rebuild();
}

void ProseView::rebuild() {
    m_text.set(m_runs ? *m_runs : BillingFormat::prose(m_markdown), m_points, m_role);
    setAccessibleName(plainText());
    updateGeometry();
    update();
}

QString ProseView::linkAt(const QPointF& pos) const {
    m_text.prepare(width());
    return m_text.linkAt(pos).toString();
}

int ProseView::heightForWidth(int width) const {
    return m_text.height(width);
}

QSize ProseView::sizeHint() const {
    // The height belongs to the width the widget has now; the fixed width serves only while it has
    // none.
    const int w = width() > 0 ? width() : kProseViewHintWidth;
    return QSize(w, heightForWidth(w));
}

QSize ProseView::minimumSizeHint() const {
    return QSize(kProseViewMinWidth, heightForWidth(std::max(kProseViewMinWidth, width())));
}

void ProseView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    m_text.prepare(width());
    m_text.draw(p, QPointF(0, 0), m_selection.start(), m_selection.end());
}

bool ProseView::event(QEvent* event) {
    // Copying and selecting all belong to the text while it has focus, whatever the window's
    // shortcuts say.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the key as an ordinary press, which
            // keyPressEvent() hands to the selection.
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString link = linkAt(help->pos());
        if (link.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), QUrl(link).toString(QUrl::FullyEncoded), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void ProseView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    m_text.prepare(width());
    m_selection.press(m_text, e->position(), e->modifiers() & Qt::ShiftModifier);
    update();
}

// Qt sends this in place of the second press, so the selection sees no press() for it.
void ProseView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    m_text.prepare(width());
    m_selection.doubleClick(m_text, e->position());
    update();
}

void ProseView::mouseMoveEvent(QMouseEvent* e) {
    m_text.prepare(width());
    setCursor(m_text.linkAt(e->position()).isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    if (m_selection.move(m_text, e->position()))
        update();
}

void ProseView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    m_text.prepare(width());
    const QUrl link = m_selection.release(m_text, e->position());
    // Repaints after the release, because a clicked link also empties the selection.
    update();
    if (!link.isEmpty())
        ExternalLinks::open(link);
}

void ProseView::keyPressEvent(QKeyEvent* e) {
    if (m_selection.key(m_text, e)) {
        update();
        return;
    }
    // Keys the selection does not take, such as arrows without Shift, go on to the base class.
    QWidget::keyPressEvent(e);
}

}  // namespace varnu
