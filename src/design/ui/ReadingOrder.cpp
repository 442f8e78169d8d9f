#include "design/ui/ReadingOrder.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace varnu::ReadingOrder {

namespace {
bool reachable(const QWidget* w, const QWidget* root) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(root) &&
           !w->focusProxy();
}

// The control inside `root` that holds the focus, or gives it up now.
QWidget* focused(QWidget* root) {
    QWidget* w = root->window()->focusWidget();
    return w && root->isAncestorOf(w) ? w : nullptr;
}

void take(QWidget* w) {
    w->setFocus(Qt::TabFocusReason);
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p);
            area && area->widget() && area->widget()->isAncestorOf(w))
            area->ensureWidgetVisible(w);
}
}  // namespace

QList<QWidget*> controls(QWidget* root, QWidget* also) {
    struct Placed {
        QWidget* w;
        QRect r;
    };
    // Placed on the page as it lies, not as it is scrolled: a control scrolled out of view
    // above stays after the scroll area that holds it.
    const auto place = [root](QWidget* w) {
        QRect r(w->mapTo(root, QPoint()), w->size());
        for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(p);
                area && area->widget() && area->widget()->isAncestorOf(w))
                r.translate(area->horizontalScrollBar()->value(),
                            area->verticalScrollBar()->value());
        return r;
    };
    std::vector<Placed> all;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w == also || reachable(w, root))
            all.push_back({w, place(w)});
    std::stable_sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
        return a.r.top() != b.r.top() ? a.r.top() < b.r.top() : a.r.left() < b.r.left();
    });
    // A control that holds others (a page that scrolls by keyboard) is read at its top on a
    // row of its own: as the first of a row its height would take in every control it holds,
    // and the page would be read by columns.
    std::vector<bool> holds(all.size(), false);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const Placed& other : all)
            if (other.w != all[i].w && all[i].w->isAncestorOf(other.w)) {
                holds[i] = true;
                break;
            }
    QList<QWidget*> out;
    for (std::size_t first = 0; first < all.size();) {
        std::size_t end = first + 1;
        while (!holds[first] && end < all.size() && !holds[end] &&
               all[end].r.top() <= all[first].r.bottom())
            ++end;
        std::stable_sort(all.begin() + qsizetype(first), all.begin() + qsizetype(end),
                         [](const Placed& a, const Placed& b) { return a.r.left() < b.r.left(); });
        for (std::size_t i = first; i < end; ++i)
            out << all[i].w;
        first = end;
    }
    return out;
}

bool step(QWidget* root, bool next) {
    QWidget* current = focused(root);
    if (!current)
        return false;
    const QList<QWidget*> order = controls(root, current);
    const qsizetype at = order.indexOf(current);
    const qsizetype to = at + (next ? 1 : -1);
    if (at >= 0 && to >= 0 && to < order.size()) {
        take(order[to]);
        return true;
    }
    // A control giving the focus up (disabled as it goes busy, or hidden) was not stepped
    // away from: the focus stays on the page, on the control before it when none follows.
    if (at >= 0 && !reachable(current, root)) {
        const qsizetype back = at - (next ? 1 : -1);
        if (back >= 0 && back < order.size()) {
            take(order[back]);
            return true;
        }
    }
    // Off the page's edge: on along the window's chain to the first control outside it.
    QWidget* w = current;
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == current)
            break;
        if (!root->isAncestorOf(w) && w != root && reachable(w, w->window()) &&
            w->window() == root->window()) {
            take(w);
            return true;
        }
    }
    // Nothing outside: round to the page's other end.
    QList<QWidget*> others = order;
    others.removeAll(current);
    if (others.isEmpty())
        return false;
    take(next ? others.front() : others.back());
    return true;
}

}  // namespace varnu::ReadingOrder
