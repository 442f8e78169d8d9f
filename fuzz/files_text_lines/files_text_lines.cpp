// The preview's line index over any text a host sends: the lines and their breaks put back
// together give the text again, no line holds a break, each break is one of the line breaks
// (a carriage return and line feed counting once), and every offset finds the line it lies in.

#include "common/FuzzCheck.h"
#include "features/files/FilesTextLines.h"

using namespace varnu;

namespace {

bool isBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzz::units(data, size);
    const FilesTextLines lines(text);
    FUZZ_CHECK(lines.count() >= 1);
    FUZZ_CHECK(lines.start(0) == 0);
    FUZZ_CHECK(lines.end(lines.count() - 1) == text.size());
    QString joined;
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const qsizetype start = lines.start(i);
        const qsizetype end = lines.end(i);
        FUZZ_CHECK(start <= end && end <= text.size());
        for (qsizetype at = start; at < end; ++at)
            FUZZ_CHECK(!isBreak(text[at]));
        joined += text.mid(start, end - start);
        if (i + 1 < lines.count()) {
            const QString gap = text.mid(end, lines.start(i + 1) - end);
            FUZZ_CHECK(gap == QStringLiteral("\r\n") || (gap.size() == 1 && isBreak(gap[0])));
            joined += gap;
        }
        const qsizetype next = i + 1 < lines.count() ? lines.start(i + 1) : text.size() + 1;
        for (qsizetype at = start; at < next; ++at)
            FUZZ_CHECK(lines.lineAt(at) == i);
    }
    FUZZ_CHECK(joined == text);
    const bool breakAtEnd = !text.isEmpty() && isBreak(text.back());
    FUZZ_CHECK(lines.startsInside() == lines.count() - (breakAtEnd ? 1 : 0));
    FUZZ_CHECK(lines.widestCells() <= 4 * text.size());
    return 0;
}
