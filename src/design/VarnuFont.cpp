#include "design/VarnuFont.h"

#include <QFile>
#include <QFontDatabase>
#include <QResource>

#include "platform/BundledResources.h"
#include "platform/Diagnostics.h"

namespace varnu {

namespace {

// Qt sizes fonts in points of 1/72 inch at the screen's logical DPI (96 on this desktop),
// so a design point (one device-independent pixel) is 0.75 Qt points.
constexpr qreal kQtPointsPerDesignPoint = 72.0 / 96.0;

constexpr const char* kFamily = "Geist";

QFont::Weight weightOf(VarnuFont::Face face) {
    switch (face) {
        case VarnuFont::Face::Regular:
            return QFont::Normal;
        case VarnuFont::Face::Medium:
            return QFont::Medium;
        case VarnuFont::Face::SemiBold:
            return QFont::DemiBold;
    }
    return QFont::Normal;
}

// Registers the face at `path`. A face built into the binary uncompressed is handed over where
// it lies: read through a file, it would be copied onto the heap and kept there for the life of
// the process.
int addFace(const QString& path) {
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression &&
        resource.data()) {
        return QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
            reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())));
    }
    return QFontDatabase::addApplicationFont(path);
}

}  // namespace

QStringList VarnuFont::faceNames() {
    return {QStringLiteral("Geist-Regular"), QStringLiteral("Geist-Medium"),
            QStringLiteral("Geist-SemiBold")};
}

QString VarnuFont::faceName(Face face) {
    return faceNames().at(int(face));
}

QStringList VarnuFont::registerBundledFonts(const QString& root) {
    if (root.startsWith(QLatin1String(":/varnu")))
        ensureBundledResources();
    QStringList failed;
    for (const QString& name : faceNames()) {
        QString path = root + QStringLiteral("/Fonts/") + name + QStringLiteral(".ttf");
        if (!QFile::exists(path))
            path = root + QLatin1Char('/') + name + QStringLiteral(".ttf");
        if (!QFile::exists(path)) {
            failed << name;
            continue;
        }
        const int id = addFace(path);
        if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty())
            failed << name;
    }
    return failed;
}

void VarnuFont::reportFailures(const QStringList& failed) {
    if (failed.isEmpty())
        return;
    Diagnostics::line(QStringLiteral("[varnu] "),
                      QStringLiteral("FONTS NOT LOADED: ") + failed.join(QStringLiteral(", ")) +
                          QStringLiteral(" — rendering in a fallback face"));
}

QFont VarnuFont::font(Face face, qreal points) {
    QFont f(QString::fromLatin1(kFamily));
    f.setWeight(weightOf(face));
    f.setPointSizeF(points * kQtPointsPerDesignPoint);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont VarnuFont::monospace(qreal points) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(points * kQtPointsPerDesignPoint);
    return f;
}

QFont VarnuFont::system(qreal points, QFont::Weight weight) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSizeF(points * kQtPointsPerDesignPoint);
    f.setWeight(weight);
    return f;
}

}  // namespace varnu
