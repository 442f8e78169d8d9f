/*
 * Puts off making an icon until something needs its content. deferredIcon wraps the maker function
 * in an icon engine; drawing, measuring, adding to the icon and asking its name or whether it is
 * null go through icon(), which runs the maker on first use and keeps the result. Cloning and
 * asking for the key leave the icon unmade.
 */
#include "design/ui/DeferredIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>

namespace varnu {

namespace {

class DeferredIconEngine final : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) {}

    // The made icon is asked at a device pixel ratio of one throughout: the sizes this engine
    // is given are already in device pixels, and the icon that wraps it applies the ratio.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        // The pixmap is asked for at the device's scale: a 16 x 16 rect at a ratio of 2 requests
        // 32 x 32 and draws it into the 16 x 16 rect.
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return pixmap(size, mode, state).size();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override {
        icon().addFile(fileName, size, mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("varnu.deferred"); }
    QIconEngine* clone() const override {
        // A clone taken before the icon is made carries the maker and runs it for itself; one
        // taken after carries the finished icon and an empty maker.
        auto* copy = new DeferredIconEngine(m_make);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    QIcon& icon() {
        // A non-empty m_make means the icon is not made yet. Clearing it afterwards keeps the
        // maker to one run per engine and frees what it captured.
        if (m_make) {
            m_icon = m_make();
            m_make = nullptr;
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    QIcon m_icon;
};

}  // namespace

QIcon deferredIcon(std::function<QIcon()> make) {
    return QIcon(new DeferredIconEngine(std::move(make)));
}

}  // namespace varnu
