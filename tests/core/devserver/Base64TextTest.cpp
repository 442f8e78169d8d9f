#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <optional>

#include "devserver/Base64Text.h"

namespace varnu::dev {
namespace {

// The development server reads Base64 as the protocol writes it, padded to whole groups of four,
// and refuses anything else.
TEST(DevServerBase64, ReadsPaddedStandardBase64AndRefusesTheRest) {
    const std::optional<QByteArray> refused;
    const struct {
        const char* text;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"", QByteArray()},
        {"AA==", QByteArray(1, '\0')},
        {"AAA=", QByteArray(2, '\0')},
        {"Zm9vYmFy", QByteArray("foobar")},
        {"Zm9vYg==", QByteArray("foob")},
        {"Zm9vYmE=", QByteArray("fooba")},
        {"+/+/", QByteArray("\xfb\xff\xbf")},
        // Not whole groups.
        {"A", refused},
        {"Zm9vYmE", refused},
        {"Zm9vYg=", refused},
        {"Zm9vYg===", refused},
        // Padding anywhere but at the end, or too much of it.
        {"A===", refused},
        {"====", refused},
        {"AB=C", refused},
        {"AB==AAAA", refused},
        // Characters outside the alphabet: spaces, line breaks, the URL-safe letters.
        {"Zm9v YmFy", refused},
        {"Zm9v\nYmE=", refused},
        {"Zm9v-_==", refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeBase64(QString::fromLatin1(c.text)), c.bytes);
    }
    // A character beyond ASCII whose low byte is a letter of the alphabet.
    EXPECT_EQ(decodeBase64(QStringLiteral("Zm9v\u0141mFy")), refused);
}

TEST(DevServerBase64, ReadsBackEveryLengthOfRandomBytes) {
    QRandomGenerator random(7);
    for (int size = 0; size < 300; ++size) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random.bounded(256));
        const QString text = QString::fromLatin1(bytes.toBase64());
        EXPECT_EQ(decodeBase64(text), std::optional<QByteArray>(bytes)) << size;
    }
}

}  // namespace
}  // namespace varnu::dev
