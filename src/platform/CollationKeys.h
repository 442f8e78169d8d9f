#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QStringView>
#include <memory>
#include <vector>

namespace varnu {

// The sort keys of many texts in one locale's collation, laid end to end in one buffer.
// Two texts collate as their keys compare byte by byte, so a long list sorts by the keys'
// bytes (`order`) instead of asking the collator, or comparing opaque keys, for every pair.
// In the C locale, and should the locale's collator fail to open, texts sort by code point.
class CollationKeys {
public:
    explicit CollationKeys(const QLocale& locale = QLocale::system().collation(),
                           Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive);
    ~CollationKeys();
    CollationKeys(const CollationKeys&) = delete;
    CollationKeys& operator=(const CollationKeys&) = delete;
    CollationKeys(CollationKeys&&) noexcept;
    CollationKeys& operator=(CollationKeys&&) noexcept;

    void reserve(qsizetype texts);
    void append(QStringView text);
    // A key made before, by keys of the same locale and case sensitivity: the text it was
    // made of is not keyed again.
    void appendKey(QByteArrayView key);

    qsizetype size() const { return qsizetype(m_ends.size()); }
    QByteArrayView key(qsizetype i) const;
    // The indexes of the texts in collation order; texts that collate equal keep the order
    // they were appended in.
    std::vector<quint32> order() const;

private:
    struct Collator;
    std::unique_ptr<Collator> m_collator;  // null: code point order
    Qt::CaseSensitivity m_case;
    QByteArray m_bytes;
    std::vector<qsizetype> m_ends;
};

}  // namespace varnu
