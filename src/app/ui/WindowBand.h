#pragma once

#include <QLabel>
#include <QWidget>

#include "app/RootRouting.h"

class QHBoxLayout;

namespace varnu {

// A thin full-width notice above the main window shell: a coloured rule on the left, a
// bold lead, a one-line message cut at the tail, and controls at the trailing end.
class WindowBand : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    explicit WindowBand(const WindowBandSpec& spec, QWidget* parent = nullptr);

    // The name tests and the accessibility tree find each kind of band by.
    static QString objectNameOf(WindowBandSpec::Kind kind);
    void setSpec(const WindowBandSpec& spec);
    const WindowBandSpec& spec() const { return m_spec; }
    // Adds a control at the trailing end (the band takes it over).
    void addControl(QWidget* control);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTheme();

    WindowBandSpec m_spec;
    QLabel* m_lead;
    QLabel* m_text;
    QHBoxLayout* m_controls;
};

}  // namespace varnu
