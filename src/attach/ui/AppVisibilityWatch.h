#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace varnu {

// Whether the application can be seen from a widget: not hidden, its window shown and not
// minimised. Reports on every change of the application's state and of the window's (hidden,
// shown, minimised, restored); a live session pauses its heartbeat with it. Main thread only.
class AppVisibilityWatch final : public QObject {
public:
    AppVisibilityWatch(QWidget* widget, std::function<void(bool visible)> report);

    bool visible() const;
    // Follows the widget's window of the moment (call when the widget is shown).
    void watchWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    QWidget* m_widget;
    std::function<void(bool)> m_report;
    QPointer<QWidget> m_window;
};

}  // namespace varnu
