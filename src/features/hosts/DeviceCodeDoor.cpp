/*
 * Takes one typed code through look-up and approval. beginLookUp() clears the earlier results and
 * hands out the code to send, lookedUp() stores the answer beside that code, and codeToApprove()
 * offers it until approved() or a changed field clears it. m_peeked and m_peekedCode are set and
 * cleared together.
 */
#include "features/hosts/DeviceCodeDoor.h"

#include "features/hosts/BrowseRootsEditor.h"

namespace varnu {

QString DeviceCodeDoor::codeAsSent(const QString& typed) {
    return BrowseRootsEditor::trimmed(typed);
}

void DeviceCodeDoor::setTyped(const QString& text) {
    m_typed = text;
    // Compared in the form that is sent: a space added after "AB12" keeps the machine, while
    // "AB13" drops it.
    if (m_peekedCode && *m_peekedCode != codeAsSent(text)) {
        m_peeked.reset();
        m_peekedCode.reset();
    }
}

QString DeviceCodeDoor::beginLookUp() {
    m_approval.reset();
    m_peeked.reset();
    m_peekedCode.reset();
    return codeAsSent(m_typed);
}

void DeviceCodeDoor::lookedUp(const QString& code, const DeviceCodePeekResponse& peeked) {
    // An answer can arrive after the field has changed; storing it would offer one code's machine
    // while another is on screen.
    if (codeAsSent(m_typed) != code)
        return;
    m_peeked = peeked;
    m_peekedCode = code;
}

std::optional<QString> DeviceCodeDoor::codeToApprove() const {
    return m_peeked ? m_peekedCode : std::nullopt;
}

void DeviceCodeDoor::approved(const ApproveDeviceResponse& approval) {
    m_approval = approval;
    // With the look-up gone, codeToApprove() answers nothing, so a second approval needs a new
    // look-up.
    m_peeked.reset();
    m_peekedCode.reset();
}

std::optional<QString> DeviceCodeDoor::lookUpFailure(const HostsFailure& failure) {
    if (failure.isUnauthorised())
        return std::nullopt;
    // The kind is tested before error is dereferenced, so the order of the two conditions matters.
    if (failure.kind == HostsFailure::Kind::api && failure.error->status == 404)
        return QStringLiteral(
            "That code isn't usable. It may be mistyped, already used, or past its expiry — "
            "ask for a fresh one.");
    return failure.text();
}

std::optional<QString> DeviceCodeDoor::approvalFailure(const HostsFailure& failure) {
    if (failure.isUnauthorised())
        return std::nullopt;
    return failure.text();
}

HostFacts::Line DeviceCodeDoor::outcome(const ApproveDeviceResponse& a) {
    const QString as = a.unixUsername ? QStringLiteral(" as ") + *a.unixUsername : QString();
    // A missing joined flag counts as a new machine, and a missing pendingApproval, further down,
    // as already approved.
    if (!a.joined.value_or(false))
        return {QStringLiteral("Machine enrolled. It appears in the list once the agent connects."),
                HostsTone::done};
    if (a.pendingApproval.value_or(false))
        return {QStringLiteral("Their identity is recorded") + as +
                    QStringLiteral(" — but they can't run anything yet. An owner or admin has "
                                   "to approve them under People on that machine."),
                HostsTone::waiting};
    return {QStringLiteral("They were already approved on that machine") + as +
                QStringLiteral(", so nothing changed. Re-running join never removes an approval."),
            HostsTone::done};
}

}  // namespace varnu
