/*
 * Builds a bare page with one centred, dimmed title over the theme's background, handed out as a
 * plain QWidget so the class stays private here.
 */
#include "design/ui/PlaceholderScreen.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/Theme.h"
#include "design/VarnuFont.h"

namespace varnu {

namespace {

class PlaceholderScreen : public QWidget {
public:
    explicit PlaceholderScreen(const QString& title) {
        auto* label = new QLabel(title, this);
        // Without this, QLabel would guess the format and could render a title that looks like
        // markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(VarnuFont::font(VarnuFont::Face::Regular, TypeScale::headline));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Theme::current().palette().textDim);
        label->setPalette(pal);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Theme::current().palette().bg);
    }
};
}  // namespace

// The widget is returned without a parent, so the caller must give it one or delete it.
QWidget* makePlaceholderScreen(const QString& objectName, const QString& title) {
    auto* screen = new PlaceholderScreen(title);
    screen->setObjectName(objectName);
    return screen;
}

}  // namespace varnu
