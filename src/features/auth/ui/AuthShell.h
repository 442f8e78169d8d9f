#pragma once

#include <QWidget>

#include "features/auth/ui/StyledText.h"

class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace varnu {

class ThemedLabel;

// The frame of every signed-out screen: a header band with the wordmark and the screen's
// action, a scrolling middle with a 380-pt column (title, optional subtitle, content)
// centred in the window, and a footer band. Lies on `bg` under a faint glow.
class AuthShell : public QWidget {
    Q_OBJECT
public:
    // `action` (may be null) sits at the trailing end of the header; `content` is the body.
    AuthShell(const QString& title, QWidget* action, QWidget* content, QWidget* parent = nullptr);

    void setSubtitle(QList<StyledText::Run> runs);
    void setSubtitle(const QString& subtitle) { setSubtitle({{subtitle, std::nullopt}}); }
    QString title() const;
    QString subtitle() const;
    QWidget* column() const { return m_column; }
    QScrollArea* scrollArea() const { return m_scroll; }

    static constexpr int kColumnWidth = 380;

    // Screens call this after showing, hiding or rewording rows of the content.
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void recentre();

    ThemedLabel* m_title;
    StyledText* m_subtitle;
    QWidget* m_subtitleGap;
    QWidget* m_column;
    QScrollArea* m_scroll;
    QSpacerItem* m_top;
    QWidget* m_glow = nullptr;
};

// `widget` inside a box with `top` points of extra space above it, for a column whose
// spacing is fixed (hidden widgets take their extra space with them).
QWidget* withTopSpace(QWidget* widget, int top);

}  // namespace varnu
