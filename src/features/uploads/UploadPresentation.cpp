/*
 * Maps upload state to the words, colour roles and bar settings that views draw, without keeping
 * state between calls. An item's phase decides its row, and a failure supplies its own sentence
 * both there and on the drop card. The remaining helpers serve the list of files already uploaded:
 * wording a failed call, ordering the entries and formatting their times.
 */
#include "features/uploads/UploadPresentation.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "features/files/FilesTypes.h"
#include "wire/APIError.h"
#include "wire/Iso8601.h"

namespace varnu::UploadPresentation {

QString attachingFiles(int count) {
    return QStringLiteral("Attaching ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString trayTitle(int activeCount) {
    return activeCount == 0 ? QStringLiteral("Attachments") : attachingFiles(activeCount);
}

// Clamping comes first, so 1.2 gives 100 and -0.1 gives 0. Because the rest is cut off, two of
// three chunks show 66, and 100 appears only once the fraction reaches 1.
int percent(double fraction) {
    return int(std::trunc(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

// Starts from the defaults of Row (dim text, no bar, a cancel control) and lets each phase set
// only what differs. Queued, sending and finishing rows therefore keep the cancel control.
Row row(const UploadItem& item) {
    Row r;
    const QString size = fileSizeText(item.byteCount);
    switch (item.phase.kind) {
        case UploadItem::Phase::Kind::queued:
            r.status = QStringLiteral("Waiting — ") + size;
            break;
        case UploadItem::Phase::Kind::sending:
            r.status =
                QString::number(percent(item.phase.fraction)) + QStringLiteral("% of ") + size;
            r.determinateBar = true;
            r.fraction = std::clamp(item.phase.fraction, 0.0, 1.0);
            break;
        // This phase carries no progress figure, its fraction being 0, so the bar is
        // indeterminate.
        case UploadItem::Phase::Kind::sealing:
            r.status = QStringLiteral("Encrypting and sending ") + size;
            r.indeterminateBar = true;
            r.trailing = Row::Trailing::lock;
            break;
        case UploadItem::Phase::Kind::finishing:
            r.status = QStringLiteral("Sent — waiting for the host to write it");
            break;
        case UploadItem::Phase::Kind::done:
            r.status = item.phase.relPath;
            r.statusRole = Role::Success;
            r.trailing = Row::Trailing::dismiss;
            break;
        case UploadItem::Phase::Kind::failed: {
            // Relies on a failed phase holding a failure, as Phase::failed() ensures;
            // dereferencing an empty optional is undefined.
            const UploadFailure& failure = *item.phase.failure;
            r.status = failure.message();
            r.statusRole = failure.isCancellation() ? Role::TextMid : Role::Danger;
            r.trailing = Row::Trailing::dismiss;
            r.offersRetry = failure.retryable();
            break;
        }
    }
    return r;
}

QString restingHelp() {
    return QStringLiteral("Attach a file — upload from this computer, or browse the host");
}

QString landingNote(const QString& workspaceMode) {
    return QStringLiteral("Files land in .varnu/uploads") +
           (workspaceMode == u"worktree"
                ? QStringLiteral(
                      "/ inside this worktree — deleting the workspace deletes them too.")
                : QStringLiteral("/ in the workspace folder."));
}

DropCard dropCard(const std::optional<UploadFailure>& blocker) {
    if (blocker)
        return {QStringLiteral("exclamationmark.triangle"), Role::Warning,
                QStringLiteral("Can't attach here"), blocker->message()};
    return {QStringLiteral("paperclip"), Role::Accent, QStringLiteral("Drop to attach"),
            QStringLiteral("Files upload into .varnu/uploads/ in this workspace. Up to 20 MiB "
                           "each.")};
}

// Needs a non-null pointer, as std::rethrow_exception requires. The first matching handler wins,
// so APIError stands before the general ones. Within it, known codes win over the detail text, and
// with neither, code "busy" and status 503 give "busy (HTTP 503)".
QString uploadedWords(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const APIError& e) {
        if (e.code == u"agent_not_connected")
            return QStringLiteral("The agent is offline — the list lives on that machine.");
        if (e.code == u"no_agent_user")
            return QStringLiteral("You are not registered on this agent yet.");
        if (e.detail)
            return *e.detail;
        return e.code + QStringLiteral(" (HTTP ") + QString::number(e.status) + u')';
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Something went wrong.");
    }
}

std::vector<WorkspaceUploadsListing::Entry> sortedUploads(
    std::vector<WorkspaceUploadsListing::Entry> entries) {
    // The comparison has to stay strict: with >=, two equal times would each sort before the
    // other, which std::stable_sort does not allow.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.mtime > b.mtime; });
    return entries;
}

QString uploadedWhen(const QString& mtime) {
    // Tested before parsing, so the blank result for fractional seconds does not depend on what
    // the parser accepts.
    if (mtime.contains(u'.'))
        return {};
    const std::optional<QDateTime> at = Iso8601::parse(mtime);
    if (!at)
        return {};
    // The text follows this computer's time zone and default locale, so one timestamp can read
    // differently on two machines.
    return QLocale().toString(at->toLocalTime(), QLocale::ShortFormat);
}

}  // namespace varnu::UploadPresentation
