/*
 * Prefixes relative paths with directories fixed at build time, without checking that the result
 * exists.
 */
#include "support/SourcePaths.h"

namespace varnu::test {

QString sourcePath(const QString& relative) {
    return QStringLiteral(VARNU_SOURCE_DIR "/") + relative;
}

QString fixturePath(const QString& relative) {
    return QStringLiteral(VARNU_FIXTURES_DIR "/") + relative;
}

}  // namespace varnu::test
