#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "wire/WireAgentHosts.h"

namespace varnu {

class HostsButton;
class HostsModel;
class VarnuField;

// The sheet that sets or clears the nickname of a host. Saving sends the text as typed (the
// store trims it); the sheet closes once the rename returns, whatever its outcome. A host
// that leaves the list while the sheet is up turns it into a note with one way out.
class HostRenameSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    HostRenameSheet(HostsModel& model, AgentHost host, std::function<void()> close,
                    QWidget* parent = nullptr);

    VarnuField* field() const { return m_field; }
    HostsButton* saveButton() const { return m_save; }
    HostsButton* clearButton() const { return m_clear; }
    // Whether the sheet shows the note of a host no longer listed.
    bool showsGone() const { return m_gone != nullptr; }

private:
    void refresh();
    void finish(std::optional<QString> nickname);

    QPointer<HostsModel> m_model;
    AgentHost m_host;
    std::function<void()> m_close;
    VarnuField* m_field;
    HostsButton* m_save;
    HostsButton* m_clear = nullptr;
    QWidget* m_form;
    QWidget* m_gone = nullptr;
};

}  // namespace varnu
