#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "wire/WireWorkspaceCommands.h"

class QLabel;
class QVBoxLayout;

namespace varnu {

class NewWorkspaceModel;
class NWButton;
class NWHint;
class NWMenuField;
class NWPathWell;
class NWRow;
class NWRule;
class NWSegmented;
class VarnuField;
struct PickedFolder;

// The upper half of the new-workspace sheet: on which host, from which source, in which
// folder (browsed, or one of the recent projects), and for a clone the repository and its
// access token. It keeps nothing: every control reads or writes the form model.
class NewWorkspaceWhereSection final : public QWidget {
    Q_OBJECT
public:
    NewWorkspaceWhereSection(NewWorkspaceModel& model, std::function<void()> browse,
                             QWidget* parent = nullptr);

    void refresh();

    // The host menu's title: the chosen host's name, "No agent" once it is known there are
    // none, "Choose…" before that.
    static QString hostTitle(const NewWorkspaceModel& model);
    // The menu's detail: a host's status when it is not online, else the user's UNIX name
    // there when mapped and active.
    static std::optional<QString> hostDetail(const NewWorkspaceModel& model);
    // "git" and "empty" beside a picked folder, as they apply.
    static QStringList pickedMarks(const PickedFolder& folder);

private:
    void rebuildRecents();

    NewWorkspaceModel& m_model;
    NWMenuField* m_host;
    NWRule* m_hostNotice;
    NWSegmented* m_source;
    NWHint* m_sourceHint;
    NWRow* m_folderRow;
    NWPathWell* m_well;
    QLabel* m_nothing;
    NWButton* m_browse;
    NWHint* m_newFolderHint;
    NWRule* m_collision;
    NWRule* m_cloneTarget;
    NWRow* m_repositoryRow;
    VarnuField* m_repository;
    NWRow* m_tokenRow;
    VarnuField* m_token;
    NWRow* m_recentRow;
    QVBoxLayout* m_recentList;
    std::vector<RecentProject> m_shownRecents;
    QString m_shownSelection;
    bool m_shownBusy = false;
};

}  // namespace varnu
