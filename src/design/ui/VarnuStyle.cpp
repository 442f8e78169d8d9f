/*
 * Draws menus, menu bars and their items from the current palette, hands scroll bars to
 * SlimScrollBars, and leaves the rest to the base style. polish() sets fonts and scroll bars once
 * per widget. For a menu, sizeFromContents() and pixelMetric() reserve the space that
 * drawControl() and drawPrimitive() then fill, so measuring and drawing must use the same
 * constants and fonts. Colours are read at each paint, so nothing here caches a palette.
 */
#include "design/ui/VarnuStyle.h"

#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <cmath>

#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/DeferredIcon.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/Themed.h"

namespace varnu {

namespace {

constexpr const char* kStyledProperty = "varnuStyled";
constexpr qreal kCheckStroke = 1.6;
constexpr qreal kArrowStroke = 1.4;

QFont captionFont() {
    return VarnuFont::font(VarnuFont::Face::SemiBold, VarnuStyle::kMenuCaptionSize);
}

// Half the shorter side sets the scale: in the 22 by 26 check column s is 11, so the tick runs
// from 5.5 left of the centre to 6.05 right of it.
void drawCheck(QPainter& p, const QRectF& box, const QColor& colour) {
    // A tick in the middle of the check column.
    const qreal s = std::min(box.width(), box.height()) * 0.5;
    const QPointF c = box.center();
    QPainterPath tick;
    tick.moveTo(c.x() - s * 0.5, c.y());
    tick.lineTo(c.x() - s * 0.15, c.y() + s * 0.35);
    tick.lineTo(c.x() + s * 0.55, c.y() - s * 0.4);
    p.setPen(QPen(colour, kCheckStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

// The size is fixed rather than taken from the box: 3.5 wide and 7 high around its centre,
// pointing right.
void drawChevron(QPainter& p, const QRectF& box, const QColor& colour) {
    const qreal s = 3.5;
    const QPointF c = box.center();
    QPainterPath chevron;
    chevron.moveTo(c.x() - s / 2, c.y() - s);
    chevron.lineTo(c.x() + s / 2, c.y());
    chevron.lineTo(c.x() - s / 2, c.y() + s);
    p.setPen(QPen(colour, kArrowStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chevron);
}

}  // namespace

// QProxyStyle takes ownership of the Fusion style made here.
VarnuStyle::VarnuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("varnuStyle"));
}

QFont VarnuStyle::menuFont() {
    return VarnuFont::font(VarnuFont::Face::Regular, kMenuTextSize);
}

void VarnuStyle::polish(QWidget* widget) {
    // The base goes first, so the fonts and scroll bar styling set below are applied on top of its
    // work.
    QProxyStyle::polish(widget);
    // Setting a bar's style sheet polishes it again: style each widget once.
    if (widget->property(kStyledProperty).toBool())
        return;
    if (auto* bar = qobject_cast<QScrollBar*>(widget)) {
        // Marked before apply(), so that a polish set off from inside it stops at the check above
        // instead of recursing.
        widget->setProperty(kStyledProperty, true);
        SlimScrollBars::apply(bar);
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        widget->setProperty(kStyledProperty, true);
        // QMenu passes this font on in its item options, which is where drawMenuItem() and
        // sizeFromContents() take it from.
        menu->setFont(menuFont());
    } else if (qobject_cast<QMenuBar*>(widget)) {
        widget->setProperty(kStyledProperty, true);
        widget->setFont(menuFont());
    }
}

void VarnuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const Palette& pal = currentPalette();
    switch (element) {
        case PE_PanelMenu:
            painter->fillRect(option->rect, pal.bgElev);
            return;
        case PE_FrameMenu: {
            painter->save();
            painter->setPen(pal.border);
            painter->setBrush(Qt::NoBrush);
            // A 1-wide outline on the unadjusted rectangle would fall half outside it. Pulled in
            // by 0.5 on each side, it stays within the 1-wide frame that PM_MenuPanelWidth
            // reserves.
            painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
            painter->restore();
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void VarnuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    switch (element) {
        case CE_MenuItem:
        case CE_MenuBarItem: {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            // The cast gives null for an option of another type, and then nothing is drawn.
            if (!item)
                return;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            if (element == CE_MenuItem)
                drawMenuItem(*item, painter);
            else
                drawMenuBarItem(*item, painter);
            painter->restore();
            return;
        }
        case CE_MenuEmptyArea:
        case CE_MenuHMargin:
        case CE_MenuVMargin:
            // The parts of a menu that no item covers need the same fill as the rows, or they
            // would show as bands.
            painter->fillRect(option->rect, currentPalette().bgElev);
            return;
        case CE_MenuBarEmptyArea:
            painter->fillRect(option->rect, currentPalette().bg);
            return;
        default:
            QProxyStyle::drawControl(element, option, painter, widget);
    }
}

void VarnuStyle::drawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter) const {
    const Palette& pal = currentPalette();
    painter->fillRect(item.rect, pal.bg);
    const bool enabled = item.state & State_Enabled;
    // Open, or under the pointer.
    if (enabled && (item.state & (State_Selected | State_Sunken)))
        Shapes::fill(*painter, QRectF(item.rect).adjusted(1, 2, -1, -2), kMenuItemRadius,
                     pal.surfaceHover);
    painter->setFont(menuFont());
    painter->setPen(enabled ? pal.text : pal.textFaint);
    painter->drawText(item.rect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine,
                      item.text);
}

void VarnuStyle::drawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter) const {
    const Palette& pal = currentPalette();
    const QRectF r(item.rect);
    // Each row lays its own background first, since the highlight below is inset and leaves the
    // row's edges uncovered.
    painter->fillRect(r, pal.bgElev);

    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        if (item.text.isEmpty()) {
            // On an antialiased painter a 1-wide line is sharp only when centred on a pixel. A row
            // from 100 that is 10 high has its centre at 105, and the line goes to 105.5.
            const qreal y = std::floor(r.center().y()) + 0.5;
            painter->setPen(pal.bgLine);
            painter->drawLine(QPointF(r.left() + kMenuPadX, y), QPointF(r.right() - kMenuPadX, y));
        } else {
            // A section caption.
            painter->setFont(captionFont());
            painter->setPen(pal.textDim);
            painter->drawText(r.adjusted(kMenuPadX, 0, -kMenuPadX, 0),
                              Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, item.text);
        }
        return;
    }

    const bool enabled = item.state & State_Enabled;
    // A disabled item gets no highlight, even when the keyboard selection rests on it.
    const bool selected = enabled && (item.state & State_Selected);
    if (selected)
        Shapes::fill(*painter, r.adjusted(kMenuMargin, 1, -kMenuMargin, -1), kMenuItemRadius,
                     pal.surfaceHover);
    const QColor text = enabled ? pal.text : pal.textFaint;

    // The column is kept for uncheckable items too, so labels line up whether or not a tick is
    // drawn.
    const QRectF check(r.left() + kMenuMargin, r.top(), kCheckColumn, r.height());
    if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked)
        drawCheck(*painter, check, text);

    QString label = item.text;
    QString shortcut;
    // QMenu joins label and shortcut with a tab: "Open\tCtrl+O" has it at 4 and splits into "Open"
    // and "Ctrl+O". Without a tab the whole text is the label.
    if (const qsizetype tab = label.indexOf(u'\t'); tab >= 0) {
        shortcut = label.mid(tab + 1);
        label.truncate(tab);
    }
    // The label starts at 4 + 22 = 26, or at 26 + 14 + 8 = 48 after an icon.
    qreal lead = kMenuMargin + kCheckColumn;
    if (!item.icon.isNull()) {
        const QRect icon(int(r.left() + lead), int(r.center().y() - kMenuIconSize / 2.0),
                         kMenuIconSize, kMenuIconSize);
        item.icon.paint(painter, icon, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        lead += kMenuIconSize + kMenuIconGap;
    }
    // The arrow column is left free on each row, with or without a submenu, so shortcuts share one
    // right edge 10 + 14 = 24 in from the row's end.
    const QRectF textRect = r.adjusted(lead, 0, -(kMenuPadX + kArrowColumn), 0);
    painter->setFont(item.font);
    painter->setPen(text);
    painter->drawText(
        textRect, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
        label);
    if (!shortcut.isEmpty()) {
        painter->setPen(enabled ? pal.textDim : pal.textFaint);
        // Label and shortcut share one rectangle, aligned to opposite ends. Only the kShortcutGap
        // counted in sizeFromContents() keeps them apart.
        painter->drawText(textRect, Qt::AlignTrailing | Qt::AlignVCenter | Qt::TextSingleLine,
                          shortcut);
    }
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu)
        drawChevron(*painter,
                    QRectF(r.right() - kMenuPadX - kArrowColumn, r.top(), kArrowColumn, r.height()),
                    enabled ? pal.textDim : pal.textFaint);
}

// Menu items are measured afresh, in the same terms as drawMenuItem(): a label 60 wide needs 4 +
// 22 + 60 + 10 + 14 = 110. A shortcut 40 wide adds 24 + 40 for 174, and an icon adds 14 + 8 for
// 196.
QSize VarnuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    if (type != CT_MenuItem)
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item)
        return size;
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        if (item->text.isEmpty())
            return QSize(size.width(), kMenuSeparatorHeight);
        // Captions are drawn in their own font rather than the item's, so they have to be measured
        // in it.
        const QFontMetrics fm(captionFont());
        return QSize(fm.horizontalAdvance(item->text) + 2 * kMenuPadX, kMenuItemHeight);
    }
    QString label = item->text;
    QString shortcut;
    if (const qsizetype tab = label.indexOf(u'\t'); tab >= 0) {
        shortcut = label.mid(tab + 1);
        label.truncate(tab);
    }
    const QFontMetrics fm(item->font);
    int width = kMenuMargin + kCheckColumn + fm.horizontalAdvance(label) + kMenuPadX + kArrowColumn;
    if (!item->icon.isNull())
        width += kMenuIconSize + kMenuIconGap;
    if (!shortcut.isEmpty())
        width += kShortcutGap + fm.horizontalAdvance(shortcut);
    // A large font raises the row: a height of 20 gives 28, while 16 gives 24 and stays at the
    // minimum of 26.
    return QSize(width, std::max(kMenuItemHeight, fm.height() + 8));
}

int VarnuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
    // Rows run the full width inside the frame because the horizontal margin is 0; drawMenuItem()
    // insets the highlight itself. Only the top and bottom margins come from here.
    switch (metric) {
        case PM_MenuPanelWidth:
            return 1;
        case PM_MenuHMargin:
            return 0;
        case PM_MenuVMargin:
            return kMenuMargin;
        case PM_SubMenuOverlap:
            return 0;
        case PM_MenuDesktopFrameWidth:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int VarnuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_Menu_Scrollable:
            // A menu too tall for the screen scrolls instead of breaking into columns.
            return 1;
        case SH_Menu_FlashTriggeredItem:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QIcon VarnuStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                               const QWidget* widget) const {
    // Every menu bar makes its overflow button's icon at once, which reads the stock image
    // through every image-format plugin; the button shows only when the menus do not fit.
    if (!option && (icon == SP_ToolBarHorizontalExtensionButton ||
                    icon == SP_ToolBarVerticalExtensionButton)) {
        // The icon may be asked for long after this call, so style and widget are held weakly. An
        // option is only good for the call itself, which is why a request carrying one is not
        // deferred.
        QPointer<const QStyle> base = baseStyle();
        QPointer<const QWidget> owner = widget;
        // A null owner later could mean "none was given" or "destroyed since"; this flag tells
        // them apart, and only the second yields an empty icon.
        const bool hadOwner = widget != nullptr;
        return deferredIcon([base, owner, hadOwner, icon] {
            if (!base || (hadOwner && !owner))
                return QIcon();
            return base->standardIcon(icon, nullptr, owner.data());
        });
    }
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace varnu
