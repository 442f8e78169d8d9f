#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace varnu {

class SecretStore;

// The workspaces this computer has seen end-to-end encrypted, kept in one secret-store item
// ("e2e-sealed") beside the host pins. Whether a workspace is encrypted comes from the
// control plane's answer on every open; remembering the sealed ones means an answer that
// later calls one of them unencrypted blocks instead of attaching in the clear, across
// restarts too.
class SealedMemory {
public:
    static constexpr char kAccount[] = "e2e-sealed";

    enum class Verdict {
        plain,    // reported unencrypted and never seen encrypted here
        sealed,   // reported encrypted (and now remembered)
        lost,     // reported unencrypted, but seen encrypted before
        unknown,  // reported unencrypted, and the keyring refused to say what it saw
    };

    SealedMemory(SecretStore& store, QString service);

    // Judges one answer about a workspace. An encrypted answer is remembered, in this process
    // even when the keyring refuses the write.
    Verdict admit(const QString& workspaceId, bool e2eEnabled);

    // The stored form, exposed for tests: {"workspaces":["id", ...]}.
    static QByteArray encode(const QSet<QString>& ids);
    static std::optional<QSet<QString>> decode(const QByteArray& json);

private:
    // The stored ids, or nullopt when the keyring refused the read.
    std::optional<QSet<QString>> load() const;

    SecretStore& m_store;
    QString m_service;
    QSet<QString> m_seen;  // this process's sightings, whatever the keyring did
};

}  // namespace varnu
