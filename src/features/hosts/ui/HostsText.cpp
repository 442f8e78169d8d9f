#include "features/hosts/ui/HostsText.h"

#include <QFontMetrics>
#include <algorithm>

#include "design/VarnuFont.h"
#include "design/ui/ThemedLabel.h"

namespace varnu::HostsText {

namespace {
// A wrapping label that asks for its text's one-line width, so a path sits on one line
// whenever the row has room and wraps only when it does not. A plain wrapped label asks
// for a quarter of eighty characters and breaks short paths at every slash.
class NaturalWidthLabel final : public ThemedLabel {
public:
    using ThemedLabel::ThemedLabel;

    QSize sizeHint() const override {
        QSize size = ThemedLabel::sizeHint();
        const QFontMetrics metrics(font());
        int widest = 0;
        for (const QString& line : text().split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        const QMargins m = contentsMargins();
        size.setWidth(widest + m.left() + m.right() + 2 * margin() + 1);
        if (width() <= 0)
            size.setHeight(heightForWidth(size.width()));
        return size;
    }
};
}  // namespace

ThemedLabel* label(const QString& text, qreal points, Role role, bool wrap, QWidget* parent) {
    auto* l =
        new ThemedLabel(text, VarnuFont::font(VarnuFont::Face::Regular, points), role, parent);
    l->setWordWrap(wrap);
    return l;
}

ThemedLabel* mono(const QString& text, qreal points, Role role, bool selectable, QWidget* parent) {
    ThemedLabel* l = selectable
                         ? new NaturalWidthLabel(text, VarnuFont::monospace(points), role, parent)
                         : new ThemedLabel(text, VarnuFont::monospace(points), role, parent);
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
