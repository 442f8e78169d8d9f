// Control-plane dates: whatever parses formats back to text that parses to the same
// instant, and every instant the formatter can write parses back unchanged.

#include <cstring>

#include "common/FuzzCheck.h"
#include "wire/Iso8601.h"

using namespace varnu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QDateTime> parsed = Iso8601::parse(text)) {
        FUZZ_CHECK(parsed->isValid());
        FUZZ_CHECK(parsed->timeSpec() == Qt::UTC);
        const QString formatted = Iso8601::format(*parsed);
        const std::optional<QDateTime> again = Iso8601::parse(formatted);
        FUZZ_CHECK(again && *again == *parsed);
        FUZZ_CHECK(Iso8601::format(*again) == formatted);
    }
    // The same text read as UTF-16 units reaches digits and signs beyond Latin-1.
    (void)Iso8601::parse(fuzz::units(data, size));

    // Any instant between the first and the last second the four-digit year can write.
    if (size >= 8) {
        qint64 raw;
        std::memcpy(&raw, data, 8);
        constexpr qint64 first = -62135596800000;  // 0001-01-01T00:00:00.000Z
        constexpr qint64 last = 253402300799999;   // 9999-12-31T23:59:59.999Z
        const qint64 span = last - first + 1;
        const qint64 ms = first + qint64(quint64(raw) % quint64(span));
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        const QString formatted = Iso8601::format(instant);
        FUZZ_CHECK(formatted.size() == 24);
        const std::optional<QDateTime> back = Iso8601::parse(formatted);
        FUZZ_CHECK(back && back->toMSecsSinceEpoch() == ms);
    }
    return 0;
}
