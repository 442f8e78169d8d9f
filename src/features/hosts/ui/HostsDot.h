#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace varnu {

struct Palette;

// A filled circle: the status dot of a host (6 pt, in a colour the caller picks from the
// palette) or the pip that says a host needs the person (5 pt, warning, no number).
class HostsDot : public QWidget {
    Q_OBJECT
public:
    using Colour = std::function<QColor(const Palette&)>;

    HostsDot(Colour colour, int side, QWidget* parent = nullptr);
    static HostsDot* statusDot(Colour colour, QWidget* parent = nullptr);
    static HostsDot* pip(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Colour m_colour;
};

}  // namespace varnu
