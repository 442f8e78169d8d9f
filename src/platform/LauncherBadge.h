#pragma once

#include <QObject>
#include <QString>

namespace varnu {

// The count on the app's launcher icon: the Unity LauncherEntry signal that docks and
// panels of most desktops follow, plus the label the tray icon shows.
class LauncherBadge : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";
    static constexpr const char* kPath = "/app/varnu/desktop/LauncherEntry";

    // `busName` exists for tests, which listen on a bus of their own.
    explicit LauncherBadge(QObject* parent = nullptr, const QString& busName = {});

    // The label for a count: none (empty) below 1, the digits up to 99, "99+" above.
    static QString label(int count);
    // The desktop entry the signal names ("application://<id>.desktop").
    static QString appUri();

    // Shows `count` (a count below 1 takes the badge away). Sends only when it changed.
    void set(int count);
    int count() const { return m_count; }
    QString label() const { return label(m_count); }

Q_SIGNALS:
    // The label changed (the tray icon draws it).
    void labelChanged(const QString& label);

private:
    QString m_busName;
    int m_count = 0;
};

}  // namespace varnu
