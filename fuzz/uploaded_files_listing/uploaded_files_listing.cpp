// The uploaded-files sheet's listing, from the agent's answer to the text typed for a row. The
// folder and the names come from the same answer: any text at all.
//
// Input: the answer's bytes, read as the listing is.
//
// Checked: a row's path is typed only when it names that row's file inside the listing's
// folder: the folder is relative and never climbs (no ".." component), the name is one plain
// name at the end of the path, no NUL anywhere; and what is typed is printable ASCII, so
// nothing in the answer acts as a key press at the prompt (that the shell reads the quoted
// word back as the path is the upload_text target's check).

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/FuzzCheck.h"
#include "features/uploads/UploadText.h"
#include "wire/RecordText.h"
#include "wire/WireUploads.h"

using namespace varnu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<WorkspaceUploadsListing> listing =
        decodeIfFits<WorkspaceUploadsListing>(bytes);
    if (!listing)
        return 0;
    const QString& folder = listing->relDir;
    for (const WorkspaceUploadsListing::Entry& entry : listing->entries) {
        const std::optional<QString> path = UploadText::listedPath(folder, entry.name);
        if (!path)
            continue;
        FUZZ_CHECK(!path->startsWith(u'/'));
        FUZZ_CHECK(!path->contains(QChar(0)));
        FUZZ_CHECK(!entry.name.isEmpty() && !entry.name.contains(u'/'));
        FUZZ_CHECK(entry.name != u"." && entry.name != u"..");
        for (const QStringView part : QStringView(*path).split(u'/'))
            FUZZ_CHECK(part != u"..");
        // The path is the folder, then the name: nothing else of the answer.
        FUZZ_CHECK(*path == entry.name || path->endsWith(u'/' + entry.name));
        const QString rest = path->left(path->size() - entry.name.size());
        FUZZ_CHECK(rest.isEmpty() || rest == folder || rest == folder + u'/');
        const QString typed = UploadText::shellQuote(*path);
        for (const QChar c : typed)
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() < 0x7f);
    }
    return 0;
}
