#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "wire/WireWorkspaces.h"

namespace varnu {

// The in-place rename of a workspace's title: the field's text, the save in flight and the
// failure text. The page owns it; a save still in flight when the page goes finishes
// without touching it.
class WorkspaceRename : public QObject {
    Q_OBJECT
public:
    // Sends the new name; throws on failure. Hand out a task from a free coroutine, never
    // from a coroutine lambda with captures.
    using Send = std::function<QCoro::Task<>(QString workspaceId, QString name)>;
    // Brings the renamed record back; awaited after a save, its outcome not looked at.
    using Reload = std::function<QCoro::Task<>()>;

    // The field holds at most this many characters (as a person counts them).
    static constexpr int kMaxLength = 80;

    WorkspaceRename(Send send, Reload reload, QObject* parent = nullptr);

    bool renaming() const { return m_renaming; }
    bool busy() const { return m_busy; }
    const QString& draft() const { return m_draft; }
    const std::optional<QString>& error() const { return m_error; }

    // Opens the field on the name shown.
    void start(const Workspace& workspace);
    // The field's text, cut to kMaxLength characters.
    void setDraft(const QString& text);
    // Escape: closes the field and forgets the failure; nothing is sent.
    void cancel();
    // Return, or the field losing focus: saves the draft when it names the workspace anew.
    void commit(const Workspace& workspace);
    // Another workspace on the same page: back to showing the name.
    void reset();

    // The first `max` characters of `text` as a person counts them (a flag, an accented
    // letter or an emoji with its modifiers is one).
    static QString capped(const QString& text, int max = kMaxLength);

    static const QString kEmptyName;

Q_SIGNALS:
    void changed();
    // After a failed save: the field should take the keyboard again.
    void focusRequested();

private:
    QCoro::Task<> save(QString workspaceId, QString name);
    void set(bool renaming, bool busy, std::optional<QString> error);

    Send m_send;
    Reload m_reload;
    bool m_renaming = false;
    bool m_busy = false;
    QString m_draft;
    std::optional<QString> m_error;
};

}  // namespace varnu
