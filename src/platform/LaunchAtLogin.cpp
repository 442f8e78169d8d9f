/*
 * Keeps the autostart entry on disk and the state reported for it in step. The file decides:
 * refresh() derives the state from it, and set() changes the file and then calls refresh() instead
 * of assuming success. State and reason pass through setState(), which emits changed() only on a
 * difference; set() emits it itself when the state stays the same but an error is or was set.
 * Until the first refresh() or set() the state is unknown.
 */
#include "platform/LaunchAtLogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

#include "platform/AppIdentity.h"

namespace varnu {

namespace {
// Characters the Exec key's quoting rules escape inside double quotes.
QString quoteExec(const QString& path) {
    QString out;
    for (const QChar c : path) {
        // The escapes added here are doubled below as well, so a $ in the path ends up behind two
        // backslashes and a backslash becomes four.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            out += u'\\';
        out += c;
    }
    // In a desktop file a backslash is itself escaped once more.
    out.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    // A single % would start a field code in an Exec value.
    out.replace(QStringLiteral("%"), QStringLiteral("%%"));
    return u'"' + out + u'"';
}
}  // namespace

LaunchAtLogin::LaunchAtLogin(QObject* parent, QString folder, QString executable)
    : QObject(parent), m_folder(std::move(folder)), m_executable(std::move(executable)) {
    if (m_folder.isEmpty())
        m_folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/autostart");
    if (m_executable.isEmpty())
        m_executable = QCoreApplication::applicationFilePath();
}

QString LaunchAtLogin::entryPath() const {
    return m_folder + u'/' + QString::fromLatin1(kBundleId) + QStringLiteral(".desktop");
}

QByteArray LaunchAtLogin::entryText(const QString& executable) {
    // Both values go in with one arg() call, so a %1 inside the path is not taken for a
    // placeholder.
    QString text = QStringLiteral(
                       "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=%1\n"
                       "Exec=%2\n"
                       "X-GNOME-Autostart-enabled=true\n")
                       .arg(QString::fromLatin1(kAppName), quoteExec(executable));
    return text.toUtf8();
}

void LaunchAtLogin::setState(State state, QString reason) {
    if (state == m_state && reason == m_reason)
        return;
    m_state = state;
    m_reason = std::move(reason);
    Q_EMIT changed();
}

void LaunchAtLogin::refresh() {
    if (m_folder.isEmpty() || m_executable.isEmpty()) {
        setState(State::unavailable,
                 QStringLiteral("Opening at login needs a configuration folder, and this "
                                "session has none."));
        return;
    }
    QFile file(entryPath());
    if (!file.exists()) {
        setState(State::off);
        return;
    }
    // An entry the person switched off in their desktop's settings says Hidden=true.
    bool hidden = false;
    // An entry that exists but cannot be opened counts as on.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!file.atEnd())
            if (file.readLine().trimmed() == "Hidden=true")
                hidden = true;
    }
    setState(hidden ? State::off : State::on);
}

void LaunchAtLogin::set(bool on) {
    if (m_state == State::unavailable)
        return;
    const bool hadError = m_lastError.has_value();
    m_lastError.reset();
    if (on) {
        QDir().mkpath(m_folder);
        // The file is replaced only on commit(), so a failed write leaves the previous entry as it
        // was. The new text has no Hidden line, which turns a hidden entry on again.
        QSaveFile file(entryPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(entryText(m_executable)) < 0 ||
            !file.commit())
            m_lastError = QStringLiteral(
                              "Varnu couldn't add itself to the programs that open at "
                              "login: ") +
                          file.errorString();
    } else {
        QFile file(entryPath());
        // An entry already gone counts as removed.
        if (file.exists() && !file.remove())
            m_lastError = QStringLiteral(
                              "Varnu couldn't remove itself from the programs that "
                              "open at login: ") +
                          file.errorString();
    }
    const State before = m_state;
    refresh();
    // If adding fails while off, refresh() finds the state still off and emits nothing, yet the
    // new error must be announced; so must the clearing of an old one.
    if (m_state == before && (hadError || m_lastError))
        Q_EMIT changed();
}

}  // namespace varnu
