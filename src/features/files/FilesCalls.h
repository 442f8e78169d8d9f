#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>

#include "features/files/FilesTypes.h"
#include "wire/WireFiles.h"

namespace varnu {

class APIClient;

// The control-plane calls of the files browser, behind one interface so tests can play the
// host. Every failure is thrown as the wire calls throw it.
class FilesCalls {
public:
    virtual ~FilesCalls() = default;

    // One folder: the project's listing on that route, the host's browse otherwise (an
    // empty path is the host's home).
    virtual QCoro::Task<FSBrowseResponse> list(FilesRoute route, QString hostId, QString path) = 0;
    // The start of one file, up to the preview's limit.
    virtual QCoro::Task<FSFileResponse> read(QString hostId, QString path) = 0;

    // The calls over the app's client, which must outlive the object.
    static std::shared_ptr<FilesCalls> live(APIClient& api);
};

}  // namespace varnu
