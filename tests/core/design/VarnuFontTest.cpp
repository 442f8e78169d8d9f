/*
 * Checks that the bundled Geist faces register, that faces which cannot be loaded are returned by
 * name, and that the start-up report names them. FontFolder builds throwaway resource folders by
 * copying faces out of the compiled-in resources, so registerBundledFonts() has to run once before
 * any copy. The report is read by swapping the Diagnostics sink for one that collects lines.
 */
#include <gtest/gtest.h>

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include "design/VarnuFont.h"
#include "platform/Diagnostics.h"

namespace varnu {
namespace {

// Lays out a resources folder with the given faces copied from the bundle.
class FontFolder {
public:
    // An empty sub puts the file at the top of the folder instead of in Fonts. QFile::copy does
    // not overwrite, so putting the same face twice in one place fails the assertion.
    void put(const QString& face, const QString& sub = QStringLiteral("Fonts")) {
        if (!sub.isEmpty())
            QDir(dir.path()).mkpath(sub);
        const QString to = dir.filePath(sub.isEmpty() ? face + ".ttf" : sub + "/" + face + ".ttf");
        ASSERT_TRUE(QFile::copy(QStringLiteral(":/varnu/Fonts/") + face + ".ttf", to));
    }
    // The file exists under the right name but holds plain text, so it fails on loading rather
    // than on lookup.
    void putDamaged(const QString& face) {
        QDir(dir.path()).mkpath(QStringLiteral("Fonts"));
        QFile f(dir.filePath("Fonts/" + face + ".ttf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a font");
    }
    QString root() const { return dir.path(); }
    QTemporaryDir dir;
};

TEST(VarnuFont, BundledFacesAllRegister) {
    EXPECT_EQ(VarnuFont::registerBundledFonts(), QStringList());
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Geist")));
    const QFont medium = VarnuFont::font(VarnuFont::Face::Medium, 12);
    // QFontInfo describes the font Qt actually matched, not the one asked for, so a silent
    // fallback to another family shows up here.
    EXPECT_EQ(QFontInfo(medium).family(), QStringLiteral("Geist"));
    // One design point is one device-independent pixel.
    EXPECT_NEAR(QFontInfo(VarnuFont::font(VarnuFont::Face::Regular, 13)).pixelSize(), 13, 1);
}

TEST(VarnuFont, ReportsMissingAndBrokenFacesInFaceOrder) {
    VarnuFont::registerBundledFonts();  // resources reachable for copying
    struct Case {
        const char* what;
        std::function<void(FontFolder&)> setup;
        QStringList failed;
    };
    const QString R = QStringLiteral("Geist-Regular"), M = QStringLiteral("Geist-Medium"),
                  S = QStringLiteral("Geist-SemiBold");
    // The top-level row mixes both places, with Medium in Fonts and the others beside it, so the
    // lookup has to work face by face.
    const Case cases[] = {
        {"all in Fonts", [&](FontFolder& f) { f.put(R), f.put(M), f.put(S); }, {}},
        {"medium missing", [&](FontFolder& f) { f.put(R), f.put(S); }, {M}},
        {"at the top level", [&](FontFolder& f) { f.put(R, ""), f.put(M), f.put(S, ""); }, {}},
        {"none at all", [](FontFolder&) {}, {R, M, S}},
        {"damaged file", [&](FontFolder& f) { f.put(R), f.putDamaged(M), f.put(S); }, {M}},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case, so files from an earlier one cannot stand in for a missing
        // face.
        FontFolder folder;
        c.setup(folder);
        EXPECT_EQ(VarnuFont::registerBundledFonts(folder.root()), c.failed) << c.what;
    }
}

TEST(VarnuFont, StartUpLineNamesTheFailedFaces) {
    QByteArrayList lines;
    Diagnostics::setSink([&](const QByteArray& l) { lines << l; });
    // An empty list must write nothing, which is why three calls leave two lines.
    VarnuFont::reportFailures({});
    VarnuFont::reportFailures({QStringLiteral("Geist-Medium")});
    VarnuFont::reportFailures(VarnuFont::faceNames());
    // The sink holds a reference to the local list, so it is reset before the list goes out of
    // scope.
    Diagnostics::setSink({});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QString::fromUtf8(lines[0]),
              QString::fromUtf8("[varnu] FONTS NOT LOADED: Geist-Medium — rendering in a "
                                "fallback face\n"));
    EXPECT_EQ(QString::fromUtf8(lines[1]),
              QString::fromUtf8("[varnu] FONTS NOT LOADED: Geist-Regular, Geist-Medium, "
                                "Geist-SemiBold — rendering in a fallback face\n"));
}

}  // namespace
}  // namespace varnu
