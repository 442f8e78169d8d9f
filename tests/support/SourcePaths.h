#pragma once

#include <QString>

namespace varnu::test {

// Where the checkout's files are. Only SourcePaths.cpp sees the build's paths, so every
// other test object compiles the same in any checkout and the compiler cache serves it.
QString sourcePath(const QString& relative);
QString fixturePath(const QString& relative);

}  // namespace varnu::test
