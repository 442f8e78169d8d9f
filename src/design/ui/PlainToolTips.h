#pragma once

#include <QObject>

namespace varnu {

// Every tooltip of the application shows plain text. Tooltips carry names that come from
// outside (file names from a host, host names, paths), and Qt would read a tip that looks
// like markup as rich text: an `<img>` in a file name makes the UI thread open whatever the
// name points at (a FIFO blocks it for good). Rather than trusting each of the many places
// that set or show a tip, one application-wide filter turns the tip label itself to plain
// text when Qt makes it, before it is given its text. Whichever path shows the tip (a
// widget's `toolTip`, `QToolTip::showText` from a view, a delegate), it is covered.
class PlainToolTips final : public QObject {
    Q_OBJECT
public:
    // Installs the filter on the application (once; later calls do nothing).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace varnu
