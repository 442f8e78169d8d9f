#include "design/ui/SheetHost.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>
#include <algorithm>

#include "design/Shapes.h"
#include "design/ui/FocusRing.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {

bool inside(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

// The least size a card asked for, and the one the host held it to, kept on the card: what
// it is held to shrinks with the window, and a least size the card sets later is its own.
constexpr const char* kSheetWantedMinimum = "varnuSheetWantedMinimum";
constexpr const char* kSheetHeldMinimum = "varnuSheetHeldMinimum";

bool takesKeyboardFocus(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

}  // namespace

SheetHost::SheetHost(QWidget* over, QWidget* card, OnCancel onCancel)
    : QWidget(over->window()), m_card(card), m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("sheetHost"));
    setAttribute(Qt::WA_NoMousePropagation);
    m_card->setParent(this);
    m_card->setAutoFillBackground(false);
    QWidget* window = parentWidget();
    m_focusBefore = QApplication::focusWidget();
    if (m_focusBefore && m_focusBefore->window() != window)
        m_focusBefore = nullptr;
    window->installEventFilter(this);
    // A card whose content grows or shrinks (a token appears, a door changes) is placed
    // again at its new size.
    m_card->installEventFilter(this);
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { keepFocusInside(now); });
    followTheme(this);
    place();
    show();
    raise();
    m_card->show();
    focusFirst();
}

SheetHost::~SheetHost() {
    // The card's widgets go after this body: the focus they give up is no longer watched.
    disconnect(m_focusWatch);
    if (QWidget* window = parentWidget())
        window->removeEventFilter(this);
    if (QWidget* focus = QApplication::focusWidget(); !focus || inside(focus, this))
        restoreFocus();
}

void SheetHost::restoreFocus() {
    if (m_focusBefore && m_focusBefore->isVisible() && !inside(m_focusBefore, this))
        m_focusBefore->setFocus(Qt::OtherFocusReason);
}

QRect SheetHost::cardRect(const QRect& area, QSize hint, QSize minimum) {
    const QRect room = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int width = std::max(minimum.width(), std::min(hint.width(), room.width()));
    const int height = std::max(minimum.height(), std::min(hint.height(), room.height()));
    return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2,
                 width, height);
}

void SheetHost::place() {
    setGeometry(parentWidget()->rect());
    // A card's least size holds only as far as the window has room for it: a sheet never
    // leaves the window, its content scrolls instead.
    const QVariant heldBefore = m_card->property(kSheetHeldMinimum);
    if (!heldBefore.isValid() || heldBefore.toSize() != m_card->minimumSize())
        m_card->setProperty(kSheetWantedMinimum, m_card->minimumSize());
    const QSize room =
        rect().adjusted(kMargin, kMargin, -kMargin, -kMargin).size().expandedTo(QSize(0, 0));
    const QSize held = m_card->property(kSheetWantedMinimum).toSize().boundedTo(room);
    m_card->setProperty(kSheetHeldMinimum, held);
    if (held != m_card->minimumSize())
        m_card->setMinimumSize(held);
    QSize hint = m_card->sizeHint();
    // A layout's size hint ignores the card's own width limits: a card of fixed width can
    // hint wider than it will ever be. Its height is asked for at the width it will get, or
    // wrapped lines that need more room are squeezed and cut.
    hint.setWidth(std::clamp(hint.width(), m_card->minimumWidth(), m_card->maximumWidth()));
    if (m_card->hasHeightForWidth()) {
        const int width = cardRect(rect(), hint, m_card->minimumSize()).width();
        hint.setHeight(m_card->heightForWidth(width));
    }
    m_card->setGeometry(cardRect(rect(), hint, m_card->minimumSize()));
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == parentWidget() || watched == m_card) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // The card's own resize comes from placing it; only its layout asks for a new size.
        if (!(watched == m_card && event->type() == QEvent::Resize))
            place();
    }
    if (watched == parentWidget() && event->type() == QEvent::ChildAdded) {
        // Stays over what the window adds later, also over what raises itself as it is
        // made: once more when the new child's constructor is done. A sheet shown over this
        // one, and the focus ring, belong on top.
        raise();
        QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
        QMetaObject::invokeMethod(
            this,
            [this, child] {
                if (child && !qobject_cast<SheetHost*>(child) && !qobject_cast<FocusRing*>(child))
                    raise();
            },
            Qt::QueuedConnection);
    }
    if (watched == m_card && event->type() == QEvent::ChildAdded)
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
            child->installEventFilter(this);
    if (event->type() == QEvent::Show && watched != m_card && watched->parent() == m_card)
        focusLateControls();
    return QWidget::eventFilter(watched, event);
}

QList<QWidget*> SheetHost::focusChain(const QWidget* card) {
    QList<QWidget*> chain;
    // The card's own tab order: follow nextInFocusChain from the card and keep its children.
    const QWidget* w = card;
    do {
        if (inside(w, card) && takesKeyboardFocus(w) && !chain.contains(w))
            chain.append(const_cast<QWidget*>(w));
        w = w->nextInFocusChain();
    } while (w && w != card);
    return chain;
}

QWidget* SheetHost::nextFocus(const QWidget* card, bool next) {
    const QList<QWidget*> chain = focusChain(card);
    if (chain.isEmpty())
        return nullptr;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype to = 0;
    if (at < 0)
        to = next ? 0 : chain.size() - 1;
    else
        to = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    return chain[to];
}

void SheetHost::focusFirst() {
    const QList<QWidget*> chain = focusChain(m_card);
    if (!chain.isEmpty()) {
        chain.first()->setFocus(Qt::TabFocusReason);
        return;
    }
    m_card->setFocus(Qt::OtherFocusReason);
}

void SheetHost::focusLateControls() {
    // Controls added to a card that is already shown (content built when the card shows, a
    // step replacing the focused form) become visible a turn of the event loop later: the
    // first of them gets the focus the card was left holding.
    const QWidget* focus = QApplication::focusWidget();
    if (!isVisible() || (focus && focus != m_card))
        return;
    if (const QList<QWidget*> chain = focusChain(m_card); !chain.isEmpty())
        chain.first()->setFocus(Qt::TabFocusReason);
}

bool SheetHost::focusNextPrevChild(bool next) {
    if (!isVisible()) {
        // Going away with focus inside: focus goes back where it was before the sheet.
        restoreFocus();
        return true;
    }
    QWidget* to = nextFocus(m_card, next);
    if (!to) {
        // The focused control went and its replacement is not shown yet.
        focusFirst();
        return true;
    }
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool SheetHost::isUnder(const SheetHost* other) const {
    const QWidget* parent = parentWidget();
    if (!parent || other->parentWidget() != parent)
        return false;
    const QObjectList& stack = parent->children();  // the last one is drawn on top
    return stack.indexOf(const_cast<SheetHost*>(other)) >
           stack.indexOf(const_cast<SheetHost*>(this));
}

void SheetHost::keepFocusInside(QWidget* now) {
    if (!now || !isVisible())
        return;
    if (inside(now, this)) {
        m_lastInside = now;
        return;
    }
    if (now->window() != window())
        return;
    // A sheet shown over this one holds the focus while it is up; pulling it back would have
    // the two sheets take it from each other without end.
    for (QWidget* w = now; w; w = w->parentWidget())
        if (auto* other = qobject_cast<SheetHost*>(w);
            other && other->isVisible() && isUnder(other))
            return;
    // Focus reached the window beneath the sheet: bring it back.
    if (m_lastInside && m_lastInside->isVisible())
        m_lastInside->setFocus(Qt::OtherFocusReason);
    else
        focusFirst();
}

void SheetHost::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), withAlpha(Qt::black, kBackdropAlpha));
    const QRectF card(m_card->geometry());
    Shapes::fill(p, card, kCardRadius, pal.bgElev);
    Shapes::strokeInside(p, card, kCardRadius, pal.hairline);
}

void SheetHost::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_onCancel)
            m_onCancel();
        return;
    }
    // Nothing typed on a sheet reaches the window beneath it.
    event->accept();
}

void SheetHost::mousePressEvent(QMouseEvent* event) {
    // The backdrop takes every click, so nothing beneath the sheet is reached. A click on it,
    // outside the card, asks to cancel as Escape does: a sheet that may not go now (its work
    // under way) refuses in its own cancel.
    event->accept();
    if (event->button() != Qt::LeftButton ||
        m_card->geometry().contains(event->position().toPoint()))
        return;
    if (m_onCancel) {
        const OnCancel cancel = m_onCancel;
        cancel();
    }
}

void SheetHost::takeDown(QPointer<SheetHost>& host) {
    SheetHost* going = host;
    host = nullptr;
    if (!going)
        return;
    going->hide();
    going->deleteLater();
}

}  // namespace varnu
