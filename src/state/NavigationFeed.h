#pragma once

#include <QObject>

#include "state/NavigationData.h"

namespace varnu {

class AppModel;

// Follows the app model and hands the navigation views what they read of it as one value,
// each time any of it changes.
class NavigationFeed : public QObject {
    Q_OBJECT
public:
    explicit NavigationFeed(AppModel& model, QObject* parent = nullptr);

    const NavigationData& data() const { return m_data; }
    // The app model's fields as the views read them.
    static NavigationData from(const AppModel& model);

Q_SIGNALS:
    void changed();

private:
    AppModel& m_model;
    NavigationData m_data;
};

}  // namespace varnu
