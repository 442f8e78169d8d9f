/*
 * Runs the inline rename of a workspace as a small state machine made of a draft, a renaming flag,
 * a busy flag and an error. Editing opens with start(), follows the typing through setDraft(), and
 * commit() either closes it, refuses the name or hands it to save(), which sends it and then
 * reloads. Changes to the flags and the error go through set(), which tells listeners.
 */
#include "features/workspace/WorkspaceRename.h"

#include <QPointer>

#include "platform/Cancellation.h"
#include "platform/Diagnostics.h"
#include "platform/Graphemes.h"
#include "wire/APIError.h"

namespace varnu {

const QString WorkspaceRename::kEmptyName =
    QStringLiteral("A workspace needs a name — the old one stays.");

WorkspaceRename::WorkspaceRename(Send send, Reload reload, QObject* parent)
    : QObject(parent), m_send(std::move(send)), m_reload(std::move(reload)) {}

QString WorkspaceRename::capped(const QString& text, int max) {
    return graphemePrefix(text, max);
}

void WorkspaceRename::start(const Workspace& workspace) {
    m_draft = workspace.displayName();
    set(true, m_busy, std::nullopt);
    // Emitted apart from set(), which stays silent when the flags and error are unchanged although
    // the draft may be new.
    Q_EMIT changed();
}

void WorkspaceRename::setDraft(const QString& text) {
    const QString kept = capped(text);
    if (kept == m_draft)
        return;
    m_draft = kept;
    Q_EMIT changed();
}

void WorkspaceRename::cancel() {
    set(false, false, std::nullopt);
}

void WorkspaceRename::reset() {
    set(false, false, std::nullopt);
}

void WorkspaceRename::commit(const Workspace& workspace) {
    // While a save is running, a second commit is dropped, so the same edit is not sent twice.
    if (!m_renaming || m_busy)
        return;
    const QString name = m_draft.trimmed();
    // A blank name is refused where it was typed: the workspace keeps its name.
    if (name.isEmpty()) {
        set(true, false, kEmptyName);
        return;
    }
    // The name already shown (or stored) is no rename: leaving the field after a
    // double-click must not write the shown name over the stored one.
    if (name == workspace.displayName() || name == workspace.name) {
        set(false, false, std::nullopt);
        return;
    }
    set(true, true, std::nullopt);
    // Busy is raised before this call because a QCoro task starts running at once: if save()
    // finished without suspending, raising the flag afterwards would leave it set.
    detach(save(workspace.id, name), "workspace rename");
}

QCoro::Task<> WorkspaceRename::save(QString workspaceId, QString name) {
    // This object may be destroyed while the coroutine is suspended, so the callbacks are copied
    // into locals and members are reached only through the guarded pointer after a wait.
    QPointer<WorkspaceRename> self(this);
    const Send send = m_send;
    const Reload reload = m_reload;
    std::optional<QString> failure;
    try {
        QCoro::Task<> call = send(workspaceId, name);
        co_await std::move(call);
    } catch (const APIError& e) {
        failure = e.displayText();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        if (self) {
            // The editor stays open with the draft intact, so the person can try again.
            self->set(true, false, QStringLiteral("Rename failed — ") + *failure);
            Q_EMIT self->focusRequested();
        }
        co_return;
    }
    if (self)
        self->set(false, false, std::nullopt);
    // The reload runs even if this object is gone, because the rename itself has succeeded. For
    // the same reason its failure is only logged.
    if (!reload)
        co_return;
    try {
        QCoro::Task<> reloading = reload();
        co_await std::move(reloading);
    } catch (const std::exception& e) {
        qCWarning(logApp) << "reload after a rename failed:" << e.what();
    }
}

void WorkspaceRename::set(bool renaming, bool busy, std::optional<QString> error) {
    if (m_renaming == renaming && m_busy == busy && m_error == error)
        return;
    m_renaming = renaming;
    m_busy = busy;
    m_error = std::move(error);
    Q_EMIT changed();
}

}  // namespace varnu
