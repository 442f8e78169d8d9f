#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>

#include "features/hosts/HostsTask.h"
#include "features/hosts/ui/HostAgentUsersSection.h"
#include "platform/Cancellation.h"

class QScrollArea;

namespace varnu {

class Clock;
class HostsModel;
class SheetHost;
struct AgentHost;
struct HostPageContext;

// The page of one host in a host tab: its header and the sections below, all read from the
// hosts store and rebuilt whenever it changes (a change of the host's people alone, its rows
// or what is busy about them, is shown in place by the people section), with the rename,
// browse-roots and enrolment sheets it presents over the window. While it is shown it loads the
// host's people, roots and coding agents once, and its orphan sessions at once and then 15 s after
// each fetch.
class HostDetailView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kOrphanPause{15};

    HostDetailView(HostsModel& model, Clock& clock, QString hostId, QWidget* parent = nullptr);
    ~HostDetailView() override;

    const QString& hostId() const { return m_hostId; }
    // The sheet the page has up, if any.
    QWidget* sheet() const;
    void openRename();
    void openRoots();
    void openEnrol();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void scheduleRebuild();
    // A change of the store: shown in place when it touched only the host's people.
    void storeChanged();
    // Whether what became busy or idle since the last look concerns only people.
    bool busyOnlyOfPeople();
    void rebuild();
    bool refreshPeople();
    HostPageContext context(const AgentHost& host);
    QWidget* buildPage(const AgentHost& host);
    QWidget* header(const HostPageContext& c);
    QWidget* identity(const HostPageContext& c);
    QWidget* noticeBanner();
    void closeSheet();
    QCoro::Task<> firstLoads(Generation::Ticket visit);
    QCoro::Task<> pollOrphans(Generation::Ticket visit);

    QPointer<HostsModel> m_model;
    Clock& m_clock;
    QString m_hostId;
    QScrollArea* m_scroll;
    QPointer<QWidget> m_content;
    QPointer<SheetHost> m_sheet;
    std::shared_ptr<PeopleDraft> m_people;  // what is being typed in the people section
    Generation m_visits;                    // moves on when the page leaves the screen
    bool m_rebuildPending = false;
    // Whether the pending rebuild has to make the whole page, or may show the people in place.
    bool m_wholePending = false;
    // Whether the store's last announced field was about people only.
    bool m_peopleField = false;
    QSet<HostsTask> m_busySeen;
    QPointer<QWidget> m_peopleSection;
};

}  // namespace varnu
