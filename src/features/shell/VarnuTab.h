#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace varnu {

// One tab of the main window. Host, workspace and shared-conversation tabs carry an id;
// the dashboard (overview), news and settings tabs carry none.
class VarnuTab {
public:
    enum class Kind { host, workspace, shared, overview, news, settings };

    static VarnuTab host(const QString& hostId) { return {Kind::host, hostId}; }
    static VarnuTab workspace(const QString& workspaceId) { return {Kind::workspace, workspaceId}; }
    // `workspaceId` is the shared conversation's workspace id, not the share's own id.
    static VarnuTab shared(const QString& workspaceId) { return {Kind::shared, workspaceId}; }
    static VarnuTab overview() { return {Kind::overview, {}}; }
    static VarnuTab news() { return {Kind::news, {}}; }
    static VarnuTab settings() { return {Kind::settings, {}}; }

    // The persisted identity. Every id but a workspace's begins with U+0001, which a
    // workspace id from the control plane never does.
    QString id() const;
    // The tab an id names, or none: the empty id, the settings id and every other id
    // beginning with U+0001 that is not a known form give none.
    static std::optional<VarnuTab> fromId(const QString& id);

    Kind kind() const { return m_kind; }
    // The id of the host, workspace or shared conversation; empty for the other kinds.
    const QString& payload() const { return m_payload; }

    bool isWorkspace() const { return m_kind == Kind::workspace; }
    bool isHost() const { return m_kind == Kind::host; }
    bool isShared() const { return m_kind == Kind::shared; }

    bool operator==(const VarnuTab&) const = default;

private:
    VarnuTab(Kind kind, QString payload) : m_kind(kind), m_payload(std::move(payload)) {}

    Kind m_kind;
    QString m_payload;
};

inline size_t qHash(const VarnuTab& tab, size_t seed = 0) {
    return qHashMulti(seed, static_cast<int>(tab.kind()), tab.payload());
}

}  // namespace varnu
