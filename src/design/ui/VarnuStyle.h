#pragma once

#include <QProxyStyle>

class QStyleOptionMenuItem;

namespace varnu {

// The application's style: the platform's style for what the design does not draw, and the
// design system's look for the menu bar and menus (fonts, palette, check marks, shortcuts, section
// captions) and scroll bars (the slim bars of the app's lists), so no stock menu or scroll bar is
// ever shown. Installed once for the application at start-up.
class VarnuStyle final : public QProxyStyle {
    Q_OBJECT
public:
    VarnuStyle();

    static constexpr qreal kMenuTextSize = 13;
    static constexpr qreal kMenuCaptionSize = 11;
    static constexpr int kMenuItemHeight = 26;
    static constexpr int kMenuSeparatorHeight = 9;
    static constexpr int kMenuMargin = 4;
    static constexpr int kMenuPadX = 10;
    static constexpr int kCheckColumn = 22;
    static constexpr int kShortcutGap = 24;
    static constexpr int kArrowColumn = 14;
    static constexpr int kMenuIconSize = 14;
    static constexpr int kMenuIconGap = 8;
    static constexpr qreal kMenuItemRadius = 5;

    // The menu font of the design system.
    static QFont menuFont();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    // A menu's or a menu bar's item, on a painter saved around it and antialiased.
    void drawMenuItem(const QStyleOptionMenuItem& item, QPainter* painter) const;
    void drawMenuBarItem(const QStyleOptionMenuItem& item, QPainter* painter) const;
};

}  // namespace varnu
