#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace varnu {

// The app's own faces (Geist), shipped as resources and registered once at start-up.
class VarnuFont {
public:
    enum class Face { Regular, Medium, SemiBold };

    // PostScript names, in registration and reporting order.
    static QStringList faceNames();
    static QString faceName(Face face);

    // Registers every face for this process. For each face, looks for
    // "<root>/Fonts/<name>.ttf", then "<root>/<name>.ttf"; returns the names of the faces
    // that were missing or failed to load, in face order (empty: all available).
    // `root` defaults to the bundled resources; tests point it at a folder.
    static QStringList registerBundledFonts(const QString& root = QStringLiteral(":/varnu"));

    // The start-up report: nothing for an empty list, else one standard-error line
    // "[varnu] FONTS NOT LOADED: <names joined by ", "> — rendering in a fallback face".
    static void reportFailures(const QStringList& failed);

    // A face at a size in points, where one point is one device-independent pixel. A face
    // that is not registered falls back to the platform's default face at that weight.
    static QFont font(Face face, qreal points);
    // The regular face, the one most text is set in.
    static QFont regular(qreal points) { return font(Face::Regular, points); }
    // The system's fixed-pitch face at a size in points (technical details, badges).
    static QFont monospace(qreal points);
    // The system UI face (letters of agents without a mark, symbol-sized text).
    static QFont system(qreal points, QFont::Weight weight = QFont::Normal);
};

}  // namespace varnu
