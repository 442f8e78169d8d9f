#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace varnu {

// Opening the app when the person logs in, through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/<app id>.desktop) that starts this executable.
class LaunchAtLogin : public QObject {
    Q_OBJECT
public:
    enum class State { unknown, off, on, unavailable };

    // `folder` is the autostart folder (tests give a temporary one); empty: the user's.
    // `executable` is what the entry starts; empty: this program.
    explicit LaunchAtLogin(QObject* parent = nullptr, QString folder = {}, QString executable = {});

    State state() const { return m_state; }
    // Why it cannot be used, for `unavailable`.
    const QString& reason() const { return m_reason; }
    // The sentence of the last failed change; cleared when a change starts.
    const std::optional<QString>& lastError() const { return m_lastError; }
    QString entryPath() const;

    // Reads the entry: present and not hidden is on.
    void refresh();
    // Writes or removes the entry, then reads it back.
    void set(bool on);

    // The entry's text for an executable (its path quoted as the desktop entry
    // specification asks).
    static QByteArray entryText(const QString& executable);

Q_SIGNALS:
    void changed();

private:
    void setState(State state, QString reason = {});

    QString m_folder;
    QString m_executable;
    State m_state = State::unknown;
    QString m_reason;
    std::optional<QString> m_lastError;
};

}  // namespace varnu
