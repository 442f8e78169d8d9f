#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "features/hosts/BrowseRootsEditor.h"
#include "wire/WireAgentHosts.h"

class QVBoxLayout;

namespace varnu {

class HostsButton;
class HostsModel;

// The sheet that edits the extra folders the folder picker may open on a host. It loads the
// host's list when it opens and offers editing and Save only once that load succeeded; a
// failed load shows why, with "Try again". A host that leaves the list while the sheet is up
// turns it into a note with one way out.
class HostBrowseRootsSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kRowsMaxHeight = 260;

    HostBrowseRootsSheet(HostsModel& model, AgentHost host, std::function<void()> close,
                         QWidget* parent = nullptr);

    const BrowseRootsEditor& editor() const { return m_editor; }
    HostsButton* saveButton() const { return m_save; }
    bool showsGone() const { return m_gone != nullptr; }

private:
    QCoro::Task<> load();
    QCoro::Task<> save();
    void rebuildRows();
    void refresh();
    void fitRows();

    QPointer<HostsModel> m_model;
    AgentHost m_host;
    std::function<void()> m_close;
    BrowseRootsEditor m_editor;
    QWidget* m_body;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_loadLine = nullptr;
    QWidget* m_problem = nullptr;
    QWidget* m_limit;
    HostsButton* m_add;
    HostsButton* m_save;
    QWidget* m_gone = nullptr;
};

}  // namespace varnu
