#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/hosts/DeviceCodeDoor.h"
#include "features/hosts/EnrolTexts.h"
#include "wire/WireAgentHosts.h"
#include "wire/WireEnrolment.h"

class QVBoxLayout;

namespace varnu {

class Clock;
class HostsModel;
class ThemedLabel;
class VarnuField;
class VarnuSegment;
template <typename T>
struct HostsResult;

// "Add to Varnu": a new machine with a single-use enrolment token and its install line, a
// person on a machine with a join token, or a machine that shows a device code. Everything
// it holds is gone when it closes; "Done" and Escape always close it.
class HostEnrolSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 580;
    static constexpr std::chrono::seconds kTick{1};

    // `host` is the machine the person door adds people to; `startOnJoin` opens that door.
    HostEnrolSheet(HostsModel& model, Clock& clock, std::optional<AgentHost> host, bool startOnJoin,
                   std::function<void()> close, QWidget* parent = nullptr);
    ~HostEnrolSheet() override;

    EnrolTexts::Door door() const { return m_door; }
    void setDoor(EnrolTexts::Door door);
    const std::optional<QString>& failure() const { return m_failure; }
    const DeviceCodeDoor& codeDoor() const { return m_code; }
    VarnuSegment* doorPicker() const { return m_picker; }
    VarnuField* codeField() const { return m_codeField; }

private:
    void refresh();
    void tick();
    QWidget* machineDoor();
    QWidget* personDoor();
    QWidget* codeDoorView();
    QWidget* tokenBlock(const std::optional<AgentTokenResponse>& token, const QString& emptyTitle,
                        bool busy, bool prefersInstallLine, std::function<void()> mint,
                        const QString& name);
    QCoro::Task<> mintEnrolment();
    QCoro::Task<> mintJoin();
    // Asks for a token through `ask` (the failure shown goes meanwhile); it lands in `token`,
    // or its failure is shown.
    QCoro::Task<> mint(std::function<QCoro::Task<HostsResult<AgentTokenResponse>>()> ask,
                       std::optional<AgentTokenResponse> HostEnrolSheet::*token);
    QCoro::Task<> lookUp();
    QCoro::Task<> approve();
    QCoro::Task<> clockLoop();
    std::optional<AgentHost> listedHost() const;
    // What the doors show of the store, to tell a change that matters from a poll.
    QString storeView() const;

    QPointer<HostsModel> m_model;
    Clock& m_clock;
    std::optional<AgentHost> m_host;
    std::function<void()> m_close;
    EnrolTexts::Door m_door = EnrolTexts::Door::machine;
    std::optional<AgentTokenResponse> m_enrolToken;
    std::optional<AgentTokenResponse> m_joinToken;
    std::optional<QString> m_failure;
    QDateTime m_now;
    DeviceCodeDoor m_code;
    VarnuSegment* m_picker;
    VarnuField* m_codeField;  // kept across rebuilds, so typing is never interrupted
    QWidget* m_content;
    QVBoxLayout* m_contentLayout;
    QWidget* m_failureLine = nullptr;
    // Countdowns on screen: the label, its deadline, the words before the time.
    struct Countdown {
        QPointer<ThemedLabel> label;
        QDateTime until;
        QString prefix;
    };
    QList<Countdown> m_countdowns;
    QString m_storeView;
};

}  // namespace varnu
