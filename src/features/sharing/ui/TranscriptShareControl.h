#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

namespace varnu {

class SheetHost;
class TranscriptShareDialog;
class TranscriptSharesModel;

// The readers of a workspace's conversation, in a popover under the share control: each
// reader with their status and Revoke, then "Share with someone…". It loads the readers when
// it opens; a revoke's failure shows under the list until the next revoke or the popover
// closes.
class TranscriptShareWatchers final : public QFrame {
    Q_OBJECT
public:
    TranscriptShareWatchers(QString workspaceId, TranscriptSharesModel& shares,
                            std::function<void()> onShare, QWidget* parent = nullptr);
    ~TranscriptShareWatchers() override;

    void popUpBelow(const QRect& anchorGlobal);
    const std::optional<QString>& failure() const { return m_failure; }

    static constexpr int kWidth = 300;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    QString m_workspaceId;
    TranscriptSharesModel& m_shares;
    std::function<void()> m_onShare;
    std::optional<QString> m_failure;
    QWidget* m_body;
    bool m_loading = true;  // the load this popover started has not answered
};

// The eye in a workspace's header: how many people read its conversation, and the way into
// sharing it. Hidden when the readers list is not the person's.
class TranscriptShareControl final : public QAbstractButton {
    Q_OBJECT
public:
    TranscriptShareControl(QString workspaceId, QString conversationName, int watchers,
                           TranscriptSharesModel& shares, QWidget* parent = nullptr);
    ~TranscriptShareControl() override;

    void setWatchers(int watchers);
    std::optional<int> count() const;
    TranscriptShareWatchers* list() const { return m_list; }
    TranscriptShareDialog* dialog() const;
    void openDialog();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void toggleList();

    QString m_workspaceId;
    QString m_conversationName;
    int m_watchers;
    TranscriptSharesModel& m_shares;
    QPointer<TranscriptShareWatchers> m_list;
    QPointer<SheetHost> m_sheet;
};

}  // namespace varnu
