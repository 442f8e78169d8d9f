// The cold-start baseline: one QWidget window, built as its own executable that links only Qt
// Widgets, so it loads no library of ours and runs none of our static initialisers. Says
// "painted" on standard output once its first paint has ended, then quits; with --peak, also
// the process's resident high-water mark ("peak <bytes>"), the memory bench's scale.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

namespace {

long long peakResident() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, bool peak) : m_window(window), m_peak(peak) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_seen = true;
            // After the paint itself: the next turn of the event loop.
            QMetaObject::invokeMethod(
                qApp,
                [peak = m_peak] {
                    std::printf("painted\n");
                    if (peak)
                        std::printf("peak %lld\n", peakResident());
                    std::fflush(stdout);
                    std::_Exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_peak;
    bool m_seen = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Varnu")));
    window.resize(1100, 720);
    FirstPaint first(&window, QCoreApplication::arguments().contains(QStringLiteral("--peak")));
    app.installEventFilter(&first);
    window.show();
    return app.exec();
}
