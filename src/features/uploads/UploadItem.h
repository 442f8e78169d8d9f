#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

#include "features/uploads/UploadFailure.h"

namespace varnu {

// One queued file and where it stands. Only `phase` changes after creation; a retried file
// is a new item (new id) in the same place.
struct UploadItem {
    struct Phase {
        enum class Kind { queued, sealing, sending, finishing, done, failed };
        Kind kind = Kind::queued;
        double fraction = 0;                   // sending: chunks sent / chunk count
        QString relPath;                       // done: where the agent wrote it
        std::optional<UploadFailure> failure;  // failed

        static Phase queued() { return {}; }
        static Phase sealing() { return {Kind::sealing, 0, {}, {}}; }
        static Phase sending(double fraction) { return {Kind::sending, fraction, {}, {}}; }
        static Phase finishing() { return {Kind::finishing, 0, {}, {}}; }
        static Phase done(QString relPath) { return {Kind::done, 0, std::move(relPath), {}}; }
        static Phase failed(UploadFailure failure) {
            return {Kind::failed, 0, {}, std::move(failure)};
        }
        bool isActive() const { return kind != Kind::done && kind != Kind::failed; }
        bool operator==(const Phase&) const = default;
    };

    QUuid id;
    QUrl url;
    QString name;  // the URL's last path component; the name the host gets
    qint64 byteCount = 0;
    Phase phase;

    bool operator==(const UploadItem&) const = default;
};

// The readable acknowledgement of one upload, from the plain socket or an opened receipt.
struct UploadAckPlaintext {
    std::optional<QString> path;
    std::optional<QString> relPath;
    std::optional<QString> error;
    bool operator==(const UploadAckPlaintext&) const = default;
};

}  // namespace varnu
