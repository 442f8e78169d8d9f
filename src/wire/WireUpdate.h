#pragma once

#include <QByteArrayView>
#include <optional>

namespace varnu {

// A build number as the download host publishes it: an optional single "+" or "-", then
// ASCII digits and nothing else, within 64 bits. With `trim`, white space and line ends
// around it are dropped first (the published file ends with a line end); the build number
// compiled into the app is read without. Anything else, and text that is not UTF-8, reads
// as no number.
std::optional<qint64> parseBuildNumber(QByteArrayView text, bool trim);

}  // namespace varnu
