#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "wire/WireTranscriptShares.h"

class QStackedWidget;

namespace varnu {

class Clock;
class ConversationLink;
class ConversationModel;
class ConversationPane;
class ElidedLabel;
class ThemedLabel;
class TranscriptWatchSession;

// The tab of a conversation someone else shared, read-only: a strip naming it, its agent and
// who shared it; the reconnect line while the watcher waits; then the conversation, or why it
// cannot be read. The pane makes its watcher when it comes on screen and closes it when it
// leaves; nothing in it reaches the agent. The shell passes newer copies of the same share.
class SharedConversationPane final : public QWidget {
    Q_OBJECT
public:
    // Makes the pane's watcher, feeding the given conversation.
    using MakeWatcher = std::function<std::unique_ptr<TranscriptWatchSession>(ConversationLink&)>;

    SharedConversationPane(TranscriptShare share, MakeWatcher makeWatcher, Clock& clock,
                           QWidget* parent = nullptr);
    ~SharedConversationPane() override;

    void setShare(const TranscriptShare& share);
    const TranscriptShare& share() const { return m_share; }
    TranscriptWatchSession* watcher() const { return m_watch.get(); }
    ConversationModel& conversation() const { return *m_conversation; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeMessage();

    TranscriptShare m_share;
    MakeWatcher m_makeWatcher;
    std::unique_ptr<ConversationModel> m_conversation;
    std::unique_ptr<TranscriptWatchSession> m_watch;
    ElidedLabel* m_title;
    ThemedLabel* m_sharedBy;
    QWidget* m_badge;
    QWidget* m_agent;
    QWidget* m_band;
    ThemedLabel* m_bandText;
    QStackedWidget* m_content;
    QWidget* m_message;
    QWidget* m_messageColumn;
    ThemedLabel* m_messageTitle;
    ThemedLabel* m_messageDetail;
    ConversationPane* m_pane;
};

}  // namespace varnu
