#include <gtest/gtest.h>

#include <QCollator>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/ByteKeySort.h"
#include "platform/CollationKeys.h"

namespace varnu {
namespace {

std::vector<quint32> byBytes(const std::vector<std::string>& keys) {
    std::string bytes;
    std::vector<qsizetype> ends;
    for (const std::string& k : keys) {
        bytes += k;
        ends.push_back(qsizetype(bytes.size()));
    }
    return sortedByBytes(bytes.data(), ends);
}

// The byte sort gives what a stable sort of the keys as unsigned byte strings gives: a key
// before every longer one it begins, zero and high bytes as any other, equal keys in the
// order of their indexes, however long the beginnings they share.
TEST(ByteKeySort, OrdersAsAStableSortOfTheBytesDoes) {
    std::mt19937 random(48);
    const auto bytesOf = [&random](int length, int alphabet) {
        std::string s;
        for (int i = 0; i < length; ++i)
            s.push_back(char(random() % unsigned(alphabet)));
        return s;
    };
    struct Case {
        const char* name;
        std::vector<std::string> keys;
    };
    std::vector<Case> cases = {{"none", {}}, {"one", {"x"}}};
    {
        Case c{"prefixes of each other, with zero bytes", {}};
        // Spelled out with their lengths, as a C string stops at the first zero.
        c.keys = {std::string("a"),
                  std::string(""),
                  std::string("a\0", 2),
                  std::string("a\0\0", 3),
                  std::string("a"),
                  std::string(""),
                  std::string("ab"),
                  std::string("a\0b", 3),
                  std::string("a\0\0\0\0\0\0\0\0", 9),
                  std::string("a\0\0\0\0\0\0\0", 8)};
        // Enough copies that the rounds deal them rather than compare them.
        const std::vector<std::string> once = c.keys;
        for (int i = 0; i < 20; ++i)
            c.keys.insert(c.keys.end(), once.begin(), once.end());
        cases.push_back(c);
    }
    {
        Case c{"high bytes sort after low ones", {}};
        for (int i = 0; i < 2000; ++i)
            c.keys.push_back(bytesOf(1 + int(random() % 12), 256));
        cases.push_back(c);
    }
    {
        Case c{"long shared beginnings, few values", {}};
        const std::string common(100, '\x7f');
        for (int i = 0; i < 5000; ++i)
            c.keys.push_back(common + bytesOf(int(random() % 20), 3));
        cases.push_back(c);
    }
    {
        Case c{"all equal", std::vector<std::string>(3000, std::string(30, 'q'))};
        cases.push_back(c);
    }
    {
        Case c{"many distinct", {}};
        for (int i = 0; i < 30'000; ++i)
            c.keys.push_back(bytesOf(4 + int(random() % 30), 256));
        cases.push_back(c);
    }
    // Twice over: the second time every case sorts in working memory a larger one left.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<quint32> expected(c.keys.size());
            std::iota(expected.begin(), expected.end(), quint32(0));
            std::stable_sort(expected.begin(), expected.end(), [&c](quint32 a, quint32 b) {
                const std::string& x = c.keys[std::size_t(a)];
                const std::string& y = c.keys[std::size_t(b)];
                return std::lexicographical_compare(
                    x.begin(), x.end(), y.begin(), y.end(),
                    [](char p, char q) { return (unsigned char)p < (unsigned char)q; });
            });
            EXPECT_EQ(byBytes(c.keys), expected);
        }
}

// In each locale, and either way on case, the keys put texts in the order the locale's
// collator gives them: accents, case, digits, punctuation, letters a language sorts after
// z, composed and decomposed forms. Texts the collator finds equal keep their order.
TEST(CollationKeys, SortsAsTheLocalesCollatorDoes) {
    const QStringList texts = {"zebra",
                               "Zebra",
                               "apple",
                               "Äpple",
                               "äpple",
                               "ångström",
                               "Angstrom",
                               "öl",
                               "Ol",
                               "école",
                               "e\u0301cole",
                               "Ecole",
                               "file10",
                               "file9",
                               "file-1",
                               "file_1",
                               "",
                               " space",
                               "Machine-1.lan",
                               "machine-1.lan",
                               "MACHINE-12.lan",
                               "desk 7",
                               "Ωmega",
                               "中文",
                               "日本",
                               "ß",
                               "ss",

                               "x",
                               "\U0001F600 smile"};
    for (const char* name : {"en_US", "sv_SE", "de_DE", "ja_JP", "C"}) {
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
            const QLocale locale(QString::fromLatin1(name));
            SCOPED_TRACE(std::string(name) +
                         (cs == Qt::CaseSensitive ? " sensitive" : " insensitive"));
            CollationKeys keys(locale, cs);
            for (const QString& t : texts)
                keys.append(t);
            ASSERT_EQ(keys.size(), texts.size());
            QStringList got;
            for (const qsizetype i : keys.order())
                got << texts[i];
            QCollator collator(locale);
            collator.setCaseSensitivity(cs);
            QStringList expected = texts;
            std::stable_sort(expected.begin(), expected.end(),
                             [&collator](const QString& a, const QString& b) {
                                 return collator.compare(a, b) < 0;
                             });
            EXPECT_EQ(got.join(" | ").toStdString(), expected.join(" | ").toStdString());
        }
    }
}

}  // namespace
}  // namespace varnu
