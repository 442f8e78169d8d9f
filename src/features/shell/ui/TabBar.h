#pragma once

#include <QList>
#include <QWidget>

#include "features/shell/TabsModel.h"
#include "state/NavigationData.h"

class QHBoxLayout;

namespace varnu {

// The row of tabs at the top of the main window: the fixed dashboard tab, one tab per
// open tab of the model, and a New workspace button. It keeps the tab model in step with
// what has loaded: once the workspace list arrived, tabs whose target is gone are dropped.
class TabBar : public QWidget {
    Q_OBJECT
public:
    explicit TabBar(TabsModel& tabs, QWidget* parent = nullptr);

    void setData(const NavigationData& data);
    const NavigationData& data() const { return m_data; }
    // The conversations shared with the user; `loaded` false while they are not known yet.
    void setShares(const QList<SharedConversation>& shares, bool loaded);

    QSize sizeHint() const override;
    // What the active tab is called ("Dashboard", a workspace's or a host's name...), for the
    // window's title.
    const QString& activeTitle() const { return m_activeTitle; }

Q_SIGNALS:
    void newWorkspaceRequested();
    // A workspace tab was closed: its live session ends here (the workspace keeps running).
    void workspaceTabClosed(const QString& workspaceId);
    void activeTitleChanged(const QString& title);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void reconcile();
    std::optional<QSet<QString>> openableShares() const;

    TabsModel& m_tabs;
    NavigationData m_data;
    QList<SharedConversation> m_shares;
    bool m_sharesLoaded = false;
    QHBoxLayout* m_row;
    QString m_activeTitle;
};

}  // namespace varnu
