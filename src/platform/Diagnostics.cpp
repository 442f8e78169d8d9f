/*
 * Builds the names of the log categories and writes diagnostic lines to standard error or to a
 * replacement sink. sinkMutex guards both the choice of sink and the output, so replacing the sink
 * waits for a line in progress. A sink runs with that mutex held and must not call line() or
 * setSink() itself.
 */
#include "platform/Diagnostics.h"

#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

#include "platform/AppIdentity.h"

namespace varnu {

// Q_LOGGING_CATEGORY needs a string that outlives the category; these are static.
namespace {
const QByteArray& categoryName(const char* component) {
    static std::mutex mutex;
    static std::vector<std::unique_ptr<QByteArray>> names;
    std::lock_guard lock(mutex);
    // Each name sits in its own allocation, so references handed out earlier stay valid when the
    // vector grows.
    names.push_back(std::make_unique<QByteArray>(QByteArray(kBundleId) + "." + component));
    return *names.back();
}
}  // namespace

Q_LOGGING_CATEGORY(logApp, categoryName("app").constData())
Q_LOGGING_CATEGORY(logWire, categoryName("wire").constData())
Q_LOGGING_CATEGORY(logAttach, categoryName("attach").constData())
Q_LOGGING_CATEGORY(logTranscriptWatch, categoryName("transcript-watch").constData())
Q_LOGGING_CATEGORY(logE2E, categoryName("e2e").constData())
Q_LOGGING_CATEGORY(logSecrets, categoryName("portachiavi").constData())
Q_LOGGING_CATEGORY(logUi, categoryName("ui").constData())

namespace {
std::mutex sinkMutex;
Diagnostics::Sink& sink() {
    static Diagnostics::Sink s;
    return s;
}
}  // namespace

void Diagnostics::line(const QString& prefix, const QString& text) {
    QString body = text;
    body.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    QByteArray out = (prefix + body).toUtf8();
    out.append('\n');
    std::lock_guard lock(sinkMutex);
    if (sink()) {
        sink()(out);
        return;
    }
    const char* data = out.constData();
    qsizetype left = out.size();
    // A short write continues with the remaining bytes, still under the lock; an error or zero
    // drops the rest of the line.
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, data, size_t(left));
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
}

void Diagnostics::setSink(Sink s) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(s);
}

}  // namespace varnu
