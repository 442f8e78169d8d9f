#pragma once

#include <QString>
#include <optional>

#include "features/hosts/HostFacts.h"
#include "features/hosts/HostsFailure.h"
#include "wire/WireEnrolment.h"

namespace varnu {

// The device-code door of the enrolment sheet: the code being typed, the machine a look-up
// found for it and the outcome of approving it. Approving always sends the code that was
// looked up (the one whose machine the Approve button names); editing the field drops the
// look-up, so a changed code has to be looked up before it can be approved.
class DeviceCodeDoor {
public:
    // The code as sent: spaces and tabs off both ends, nothing else changed.
    static QString codeAsSent(const QString& typed);

    const QString& typed() const { return m_typed; }
    // An edit of the field. A different code drops the looked-up machine.
    void setTyped(const QString& text);
    bool canLookUp() const { return !codeAsSent(m_typed).isEmpty(); }

    // A look-up starts: the outcome and the machine go. Answers the code to send.
    QString beginLookUp();
    // The look-up of `code` answered. Dropped when the field no longer holds that code.
    void lookedUp(const QString& code, const DeviceCodePeekResponse& peeked);

    const std::optional<DeviceCodePeekResponse>& peeked() const { return m_peeked; }
    // The code Approve sends: the looked-up one; none without a looked-up machine.
    std::optional<QString> codeToApprove() const;
    void approved(const ApproveDeviceResponse& approval);
    const std::optional<ApproveDeviceResponse>& approval() const { return m_approval; }

    // The sheet's failure line for a failed look-up or approval; none for a 401.
    static std::optional<QString> lookUpFailure(const HostsFailure& failure);
    static std::optional<QString> approvalFailure(const HostsFailure& failure);
    // What an approval did, in words.
    static HostFacts::Line outcome(const ApproveDeviceResponse& approval);

private:
    QString m_typed;
    std::optional<QString> m_peekedCode;
    std::optional<DeviceCodePeekResponse> m_peeked;
    std::optional<ApproveDeviceResponse> m_approval;
};

}  // namespace varnu
