#pragma once

#include <QByteArray>
#include <optional>

namespace varnu::dev {

// The download host's two files: the newest build's number as text, and the build itself
// (a stand-in: the app only ever hands its address to the browser).
struct DownloadsArea {
    // Absent: the file is not there (404).
    std::optional<QByteArray> latest = QByteArray("1\n");
};

}  // namespace varnu::dev
