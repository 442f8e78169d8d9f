/*
 * Watches a pane's drag events through an event filter and covers the pane with an overlay while
 * files hover over it. DragEnter decides whether the drag carries files and builds the overlay;
 * its existence then marks the drag as accepted for DragMove and Resize. DragLeave and Drop both
 * remove it, and Drop passes the files to the coordinator after checking the blocker again. The
 * blocker is asked for on entry to choose the card's wording, and on drop to decide.
 */
#include "features/uploads/ui/FileDropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"
#include "design/ui/SymbolView.h"
#include "design/ui/ThemedLabel.h"
#include "features/uploads/UploadCoordinator.h"
#include "features/uploads/UploadPresentation.h"

namespace varnu {

namespace {
constexpr qreal kBackdropAlpha = 0.72;
constexpr int kExplanationWidth = 340;

// The affordance: backdrop, outline and the centred card. Clicks and drags pass through.
class DropOverlay final : public QWidget {
public:
    DropOverlay(QWidget* pane, const UploadPresentation::DropCard& look)
        : QWidget(pane), m_tint(look.tint) {
        setObjectName(QStringLiteral("uploadDropOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* outer = new QVBoxLayout(this);
        outer->setAlignment(Qt::AlignCenter);
        m_card = new QWidget(this);
        m_card->setObjectName(QStringLiteral("uploadDropCard"));
        auto* stack = new QVBoxLayout(m_card);
        stack->setContentsMargins(Spacing::section, Spacing::xl, Spacing::section, Spacing::xl);
        stack->setSpacing(Spacing::m);
        auto* icon = new SymbolView(look.symbol, 20, look.tint, m_card);
        stack->addWidget(icon, 0, Qt::AlignHCenter);
        auto* title = new ThemedLabel(
            look.title, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline), Role::Text,
            m_card);
        title->setObjectName(QStringLiteral("uploadDropTitle"));
        title->setAlignment(Qt::AlignHCenter);
        stack->addWidget(title);
        auto* explanation = new ThemedLabel(
            look.explanation, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
            Role::TextMid, m_card);
        explanation->setObjectName(QStringLiteral("uploadDropExplanation"));
        explanation->setAlignment(Qt::AlignHCenter);
        explanation->setWordWrap(true);
        // The four section widths are the card's own left and right margins plus the same again
        // outside it. The text is at most 340 wide, and the lower bound of 0 keeps a very narrow
        // pane from giving a negative width.
        explanation->setFixedWidth(
            std::max(0, std::min(kExplanationWidth, pane->width() - 4 * Spacing::section)));
        stack->addWidget(explanation);
        outer->addWidget(m_card);
        setGeometry(pane->rect());
        // A child made after its parent became visible stays hidden until shown, and raise() puts
        // it above the pane's other children.
        show();
        raise();
    }

protected:
    // Paints the card's background here, beneath the child widgets, using the geometry the layout
    // gave m_card. The order matters: backdrop, card, then the tinted outline of the whole pane.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette& pal = Theme::current().palette();
        QColor backdrop = pal.bg;
        backdrop.setAlphaF(kBackdropAlpha);
        p.fillRect(rect(), backdrop);
        QPainterPath card;
        // The half-pixel inset centres the one-pixel pen on whole pixels: a card at x 10, 100
        // wide, is outlined from 10.5 to 109.5.
        card.addRoundedRect(QRectF(m_card->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::card,
                            Radius::card);
        p.fillPath(card, pal.bgElev);
        p.setPen(QPen(pal.border, 1));
        p.drawPath(card);
        p.setPen(QPen(pal.color(m_tint), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), Radius::box, Radius::box);
    }

private:
    Role m_tint;
    QWidget* m_card;
};
}  // namespace

// The pane is the QObject parent, so it outlives m_pane's use here; the coordinator has no such
// tie and is held weakly.
FileDropTarget::FileDropTarget(QWidget* pane, UploadCoordinator& coordinator)
    : QObject(pane), m_pane(pane), m_coordinator(&coordinator) {}

FileDropTarget* FileDropTarget::install(QWidget* pane, UploadCoordinator& coordinator) {
    auto* target = new FileDropTarget(pane, coordinator);
    // Without this Qt sends the pane no drag events, and the filter would have nothing to see.
    pane->setAcceptDrops(true);
    pane->installEventFilter(target);
    return target;
}

// Keeps URLs with the file scheme: a web link between two files gives a list of just the two
// files.
QList<QUrl> FileDropTarget::fileUrls(const QList<QUrl>& urls) {
    QList<QUrl> out;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            out << url;
    return out;
}

void FileDropTarget::showOverlay() {
    // Removes an overlay left from an earlier drag, so two never stack.
    hideOverlay();
    if (!m_coordinator)
        return;
    m_overlay = new DropOverlay(m_pane, UploadPresentation::dropCard(m_coordinator->blocker()));
}

void FileDropTarget::hideOverlay() {
    // Deleting also clears the weak pointer, which makes targeted() false. A second call deletes
    // null and does nothing.
    delete m_overlay.data();
}

// Returning true keeps the event from the pane's own handlers; false lets the pane deal with it as
// usual.
bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pane)
        return false;
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // Drags without a local file, such as plain text, are left to the pane.
            if (!drag->mimeData()->hasUrls() || fileUrls(drag->mimeData()->urls()).isEmpty())
                return false;
            // Accepted even when uploads are blocked, since the card must stay up to give the
            // reason; the refusal comes at the drop.
            drag->acceptProposedAction();
            showOverlay();
            return true;
        }
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // No overlay means DragEnter did not take this drag, so its moves are not taken
            // either.
            if (!m_overlay)
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::DragLeave:
            hideOverlay();
            return false;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // A drop ends the drag without a DragLeave, so the overlay has to go here, on the
            // refusing path too.
            hideOverlay();
            const QList<QUrl> files =
                drop->mimeData()->hasUrls() ? fileUrls(drop->mimeData()->urls()) : QList<QUrl>{};
            // The blocker may have changed while the drag hovered, so the answer shown on the card
            // is not reused.
            if (files.isEmpty() || !m_coordinator || m_coordinator->blocker()) {
                drop->ignore();
                // Still consumed, so the pane does not handle a refused drop itself.
                return true;
            }
            m_coordinator->enqueue(files);
            drop->acceptProposedAction();
            return true;
        }
        case QEvent::Resize:
            // The overlay is in no layout of the pane, so its size is kept equal by hand. The pane
            // already has its new size when this event arrives.
            if (m_overlay)
                m_overlay->setGeometry(m_pane->rect());
            return false;
        default:
            return false;
    }
}

}  // namespace varnu
