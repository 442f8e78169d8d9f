#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "wire/WireTranscriptShares.h"

class QVBoxLayout;

namespace varnu {

class HostsButton;
class HostsRule;
class TranscriptSharesModel;
class VarnuField;

// The sheet that shares a workspace's conversation, read-only: the reader's address, how far
// back they may read, what a reader gets to see, and Share. It sends one grant at a time and
// closes only when the grant was made; a refusal, or a grant that was not sent at all, stays
// on the sheet as a sentence. Cancel closes it at any time (a grant under way still ends in
// the model).
class TranscriptShareDialog final : public QWidget {
    Q_OBJECT
public:
    TranscriptShareDialog(QString workspaceId, QString conversationName,
                          TranscriptSharesModel& shares, std::function<void()> dismiss,
                          QWidget* parent = nullptr);

    void submit();
    void setScope(TranscriptShareScope scope);
    TranscriptShareScope scope() const { return m_scope; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString>& failure() const { return m_failure; }
    VarnuField* emailField() const { return m_email; }
    HostsButton* shareButton() const { return m_share; }

    static constexpr int kWidth = 520;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    QString m_workspaceId;
    TranscriptSharesModel& m_shares;
    std::function<void()> m_dismiss;
    TranscriptShareScope m_scope = TranscriptShareScope::fromNow;
    std::optional<QString> m_failure;
    bool m_busy = false;
    VarnuField* m_email;
    QList<QWidget*> m_scopeRows;
    QVBoxLayout* m_column;
    HostsRule* m_rule = nullptr;
    HostsButton* m_cancel;
    HostsButton* m_share;
};

}  // namespace varnu
