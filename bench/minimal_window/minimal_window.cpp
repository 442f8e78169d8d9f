// The cold-start baseline: one QWidget window, built as its own executable that links only Qt
// Widgets, so it loads no library of ours and runs none of our static initialisers. Says
// "painted" on standard output once its first paint has ended, then quits.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_seen = true;
            // After the paint itself: the next turn of the event loop.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::printf("painted\n");
                    std::fflush(stdout);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_seen = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Varnu")));
    window.resize(1100, 720);
    FirstPaint first(&window);
    app.installEventFilter(&first);
    window.show();
    return app.exec();
}
