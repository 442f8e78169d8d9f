#pragma once

#include <QWidget>

#include "features/support/SupportCalls.h"

namespace varnu {

class Clock;
class StatusModel;
class SupportColumn;

// The service-status window's content: whether Varnu itself is up, straight from the control
// plane's public status and without an account. It polls while it exists.
class StatusView : public QWidget {
    Q_OBJECT
public:
    StatusView(StatusFetch fetch, Clock& clock, QWidget* parent = nullptr);
    ~StatusView() override;

    StatusModel& model() const { return *m_model; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fill(SupportColumn& body);

    Clock& m_clock;
    StatusModel* m_model;
    SupportColumn* m_body;
};

}  // namespace varnu
