/*
 * Turns texts into ICU sort keys stored back to back, so that sorting needs only byte comparisons.
 * The constructor settles once whether keys come from an ICU collator or from plain UTF-8, and
 * append follows that choice for each text. Each key adds one entry to m_ends, the offset just
 * past its last byte, and key and order find the keys through those offsets.
 */
#include "platform/CollationKeys.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <QString>

#include "platform/ByteKeySort.h"

namespace varnu {

struct CollationKeys::Collator {
    UCollator* handle = nullptr;
    ~Collator() { ucol_close(handle); }
};

CollationKeys::CollationKeys(const QLocale& locale, Qt::CaseSensitivity caseSensitivity)
    : m_case(caseSensitivity) {
    if (locale.language() == QLocale::C)
        return;
    UErrorCode status = U_ZERO_ERROR;
    char id[ULOC_FULLNAME_CAPACITY] = {};
    int32_t parsed = 0;
    const QByteArray tag = locale.bcp47Name().toLatin1();
    // The last byte is kept from ICU and is already zero, so id is terminated even when the result
    // fills the rest.
    uloc_forLanguageTag(tag.constData(), id, sizeof id - 1, &parsed, &status);
    if (U_FAILURE(status))
        return;
    UCollator* handle = ucol_open(id, &status);
    if (U_FAILURE(status) || handle == nullptr)
        return;
    m_collator = std::make_unique<Collator>();
    m_collator->handle = handle;
    // Composed and decomposed accents collate alike; case is a difference only at the third
    // level, which a case-insensitive collation leaves out.
    ucol_setAttribute(handle, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    if (caseSensitivity == Qt::CaseInsensitive)
        ucol_setAttribute(handle, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    // ICU calls do nothing once status holds a failure, so one check covers both attributes. The
    // reset also closes the handle.
    if (U_FAILURE(status))
        m_collator.reset();
}

// Defaulted here, where Collator is a complete type, because unique_ptr must be able to delete it.
CollationKeys::~CollationKeys() = default;
CollationKeys::CollationKeys(CollationKeys&&) noexcept = default;
CollationKeys& CollationKeys::operator=(CollationKeys&&) noexcept = default;

void CollationKeys::reserve(qsizetype texts) {
    m_ends.reserve(std::size_t(texts));
    m_bytes.reserve(texts * 24);
}

void CollationKeys::append(QStringView text) {
    const qsizetype at = m_bytes.size();
    if (!m_collator) {
        m_bytes.append(m_case == Qt::CaseInsensitive ? text.toString().toCaseFolded().toUtf8()
                                                     : text.toUtf8());
        m_ends.push_back(m_bytes.size());
        return;
    }
    // A text longer than the collator takes is keyed by as much of it as it takes.
    const auto length = int32_t(std::min<qsizetype>(text.size(), INT32_MAX / 4));
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    // Takes the spare capacity, or four bytes per UTF-16 unit plus 16 if that is more: 5 units get
    // at least 36 bytes. Should ICU report that it needs 50, the loop makes room for 50 and asks
    // again.
    qsizetype room = std::min<qsizetype>(
        std::max<qsizetype>(m_bytes.capacity() - at, 4 * qsizetype(length) + 16), INT32_MAX);
    for (;;) {
        m_bytes.resize(at + room);
        const int32_t needed =
            ucol_getSortKey(m_collator->handle, chars, length,
                            reinterpret_cast<uint8_t*>(m_bytes.data() + at), int32_t(room));
        if (needed <= room) {
            // The key's closing zero byte is left out; a key that ends sorts first anyway.
            m_bytes.resize(at + std::max(needed - 1, 0));
            break;
        }
        room = needed;
    }
    m_ends.push_back(m_bytes.size());
}

void CollationKeys::appendKey(QByteArrayView key) {
    m_bytes.append(key);
    m_ends.push_back(m_bytes.size());
}

QByteArrayView CollationKeys::key(qsizetype i) const {
    // With m_ends {3, 7}, key 1 starts at byte 3 and is 4 bytes long.
    const qsizetype from = i == 0 ? 0 : m_ends[std::size_t(i - 1)];
    return QByteArrayView(m_bytes.constData() + from, m_ends[std::size_t(i)] - from);
}

std::vector<quint32> CollationKeys::order() const {
    return sortedByBytes(m_bytes.constData(), m_ends);
}

}  // namespace varnu
