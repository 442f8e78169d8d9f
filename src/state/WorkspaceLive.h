#pragma once

#include <QObject>
#include <QString>
#include <concepts>
#include <memory>
#include <type_traits>

#include "attach/ConversationLink.h"

namespace varnu {

class WorkspaceSession;

// A place on a workspace's live entry for an object of a layer above the entry: the code
// that makes it fills the place and finds it again by its own type; the entry owns it and
// destroys it with itself. `Interface` is what the entry itself may call (void: nothing).
template <typename Interface = void>
class LivePlace {
public:
    template <typename T>
    requires(std::is_void_v<Interface> ||
             std::derived_from<T, Interface>) T& fill(std::unique_ptr<T> object) {
        T* held = object.get();
        m_object = std::shared_ptr<void>(std::move(object));
        m_type = typeTag<T>();
        if constexpr (!std::is_void_v<Interface>)
            m_interface = held;
        return *held;
    }
    // What fills the place, when it is a T.
    template <typename T>
    T* find() const {
        return m_type == typeTag<T>() ? static_cast<T*>(m_object.get()) : nullptr;
    }
    bool filled() const { return m_object != nullptr; }
    Interface* get() const requires(!std::is_void_v<Interface>) { return m_interface; }
    void clear() {
        m_interface = nullptr;
        m_type = nullptr;
        m_object.reset();
    }

private:
    template <typename T>
    static const void* typeTag() {
        static const char tag = 0;
        return &tag;
    }
    struct None {};
    std::conditional_t<std::is_void_v<Interface>, None*, Interface*> m_interface = nullptr;
    const void* m_type = nullptr;
    std::shared_ptr<void> m_object;
};

// Everything live about one opened workspace, which outlives the page that shows it: the
// agent's session (socket and terminal), the conversation model it feeds, and the places of
// the plain shell's session and the uploads. Each part has its own owner here; the session
// store owns the entries. The entry carries transcript frames and the socket's attach
// state from the session to the conversation, so neither knows the other. Main thread only.
class WorkspaceLive final : public QObject {
    Q_OBJECT
public:
    WorkspaceLive(QString workspaceId, std::unique_ptr<WorkspaceSession> session,
                  QObject* parent = nullptr);
    ~WorkspaceLive() override;

    const QString& workspaceId() const { return m_workspaceId; }
    WorkspaceSession& session() const { return *m_session; }

    // The transcript model: filled by the feature that makes it (on first use), told at
    // once where the socket stands, fed every transcript frame from then on.
    template <std::derived_from<ConversationLink> T>
    T& setConversation(std::unique_ptr<T> model) {
        T& held = m_conversation.fill(std::move(model));
        linkConversation();
        return held;
    }
    ConversationLink* conversation() const { return m_conversation.get(); }
    const LivePlace<ConversationLink>& conversationPlace() const { return m_conversation; }

    // The plain shell's session of this workspace: filled by the feature that builds it.
    LivePlace<>& shell() { return m_shell; }

    // Ends the live connection (the session's teardown); the parts stay until the entry goes.
    void teardown();

private:
    void linkConversation();

    QString m_workspaceId;
    // Declared before the session: the session goes first and tells the conversation.
    LivePlace<ConversationLink> m_conversation;
    LivePlace<> m_shell;
    std::unique_ptr<WorkspaceSession> m_session;
};

}  // namespace varnu
