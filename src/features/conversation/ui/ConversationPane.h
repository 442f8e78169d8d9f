#pragma once

#include <QWidget>
#include <functional>

namespace varnu {

class ConversationModel;
class ConversationList;

// The pane of an agent's conversation: a loading skeleton, the reason it cannot be shown,
// "No messages yet", or the scrolling list of blocks; under it, while the agent waits for an
// answer, a banner that offers the terminal. It reads the model and never changes what the
// model subscribes to: the host shows and hides the model.
class ConversationPane final : public QWidget {
    Q_OBJECT
public:
    enum class Content { skeleton, reason, empty, list };

    // `onShowTerminal` empty: the banner offers no terminal (a read-only conversation).
    ConversationPane(ConversationModel& model, std::function<void()> onShowTerminal = {},
                     QWidget* parent = nullptr);
    ~ConversationPane() override;

    void setAttention(bool attention);
    Content content() const { return m_content; }
    ConversationList* list() const { return m_list; }

private:
    void follow();

    ConversationModel& m_model;
    QMetaObject::Connection m_following;
    std::function<void()> m_onShowTerminal;
    ConversationList* m_list;
    QWidget* m_placeholder;
    QWidget* m_banner;
    Content m_content = Content::skeleton;
};

}  // namespace varnu
