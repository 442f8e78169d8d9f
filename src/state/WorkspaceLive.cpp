/*
 * Carries what the workspace's session reports to the conversation model, and gives the model two
 * callbacks for the way back: sending text and opening sealed blocks. The conversation is looked
 * up at each signal, so the connections made in the constructor also serve a model that is filled
 * in later.
 */
#include "state/WorkspaceLive.h"

#include <QPointer>

#include "attach/WorkspaceSession.h"

namespace varnu {

WorkspaceLive::WorkspaceLive(QString workspaceId, std::unique_ptr<WorkspaceSession> session,
                             QObject* parent)
    : QObject(parent), m_workspaceId(std::move(workspaceId)), m_session(std::move(session)) {
    WorkspaceSession* s = m_session.get();
    connect(s, &WorkspaceSession::transcriptFrame, this, [this](const QByteArray& utf8) {
        if (ConversationLink* c = conversation())
            c->ingest(utf8);
    });
    connect(s, &WorkspaceSession::attached, this, [this, s] {
        // The encrypted flag is set before the attached one, and both before `subscribe`, so the
        // model knows how the socket stands by the time it subscribes.
        if (ConversationLink* c = conversation()) {
            c->setEncrypted(s->isEncrypted());
            c->setAttached(true);
            c->subscribe();
        }
    });
    connect(s, &WorkspaceSession::keyReady, this, [this] {
        if (ConversationLink* c = conversation()) {
            c->setKeyReady(true);
            c->subscribe();
        }
    });
    connect(s, &WorkspaceSession::detached, this, [this] {
        if (ConversationLink* c = conversation()) {
            c->setAttached(false);
            c->setKeyReady(false);
        }
    });
}

WorkspaceLive::~WorkspaceLive() {
    // The session's own teardown still tells the conversation, which goes after it.
    m_session.reset();
    m_conversation.clear();
}

void WorkspaceLive::teardown() {
    m_session->teardown();
}

void WorkspaceLive::linkConversation() {
    ConversationLink* c = m_conversation.get();
    // The callbacks live in the model, which the destructor releases after the session, so they
    // hold a guarded pointer: late sends are dropped and late opens return nothing.
    QPointer<WorkspaceSession> session(m_session.get());
    c->send = [session](const QString& text) {
        if (session)
            session->sendRaw(text);
    };
    c->openSealed = [session](const EncBlock& enc, const QString& type,
                              qint64 seq) -> std::optional<QByteArray> {
        if (!session)
            return std::nullopt;
        return session->encryption().openSealed(enc, type, seq);
    };
    // A model filled after the socket attached has missed that signal, so the same steps are
    // replayed here.
    if (m_session->isAttached()) {
        c->setEncrypted(m_session->isEncrypted());
        c->setAttached(true);
        c->setKeyReady(m_session->isKeyReady());
        c->subscribe();
    }
}

}  // namespace varnu
