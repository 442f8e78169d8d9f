#include "features/hosts/ui/HostsText.h"

#include "design/VarnuFont.h"
#include "design/ui/ThemedLabel.h"

namespace varnu::HostsText {

ThemedLabel* label(const QString& text, qreal points, Role role, bool wrap, QWidget* parent) {
    auto* l =
        new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, points), role, parent);
    l->setWordWrap(wrap);
    return l;
}

ThemedLabel* mono(const QString& text, qreal points, Role role, bool selectable, QWidget* parent) {
    auto* l = new ThemedLabel(text, VarnuFont::monospace(points), role, parent);
    if (selectable) {
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    return l;
}

ThemedLabel* semibold(const QString& text, qreal points, Role role, QWidget* parent) {
    return new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::SemiBold, points), role, parent);
}

}  // namespace varnu::HostsText
