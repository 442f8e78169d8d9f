#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <cmath>

namespace varnu::test {

// What a rendered view must show, checked on the widget tree and its picture: something
// drawn (not one flat colour), the texts a person is meant to read, and no label whose
// text is wider than the room it was given.

// Distinct colours in the picture, counted up to `enough`.
inline int distinctColours(const QImage& image, int enough = 64) {
    QSet<QRgb> seen;
    const int step = std::max(1, std::min(image.width(), image.height()) / 200);
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step) {
            seen.insert(image.pixel(x, y));
            if (seen.size() >= enough)
                return int(seen.size());
        }
    }
    return int(seen.size());
}

// The contrast ratio of two colours as the web's accessibility guidelines reckon it: 1 for
// the same luminance, 21 for black on white.
inline double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The names and values of an accessibility subtree (painted lists show their rows only there).
inline void accessibleTexts(QAccessibleInterface* node, QStringList& texts, int depth = 0) {
    if (!node || !node->isValid() || depth > 12 || node->state().invisible)
        return;
    texts << node->text(QAccessible::Name) << node->text(QAccessible::Value);
    for (int i = 0; i < node->childCount(); ++i)
        accessibleTexts(node->child(i), texts, depth + 1);
}

// Every text of the visible tree a person or a screen reader can reach.
inline QStringList visibleTexts(const QWidget& root) {
    QStringList texts;
    accessibleTexts(QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&root)), texts);
    QList<const QWidget*> all{&root};
    for (const QWidget* w : root.findChildren<QWidget*>())
        all.append(w);
    for (const QWidget* w : all) {
        if (!w->isVisibleTo(&root) && w != &root)
            continue;
        if (!w->accessibleName().isEmpty())
            texts << w->accessibleName();
        if (auto* label = qobject_cast<const QLabel*>(w))
            texts << label->text();
        else if (auto* button = qobject_cast<const QAbstractButton*>(w))
            texts << button->text();
        else if (auto* edit = qobject_cast<const QLineEdit*>(w))
            texts << edit->text() << edit->placeholderText();
        if (auto* menu = qobject_cast<const QMenu*>(w)) {
            for (const QAction* action : menu->actions()) {
                if (action->isVisible())
                    texts << action->text();
            }
        }
    }
    return texts;
}

// The texts that speak of another platform's machinery (its key store, its sync, its way of
// installing, its menu-bar icon, its key symbols), with the word each one uses.
inline QStringList macOnlyWords(const QStringList& texts) {
    static const QStringList words{"Secure Enclave", "iCloud",   "Applications", "menu bar icon",
                                   "Finder",         "Keychain", "\u2318",       "Mac ",
                                   "Mac.",           "Mac,",     "dock icon",    ".dmg",
                                   "transport:"};
    QStringList found;
    for (const QString& text : texts)
        for (const QString& word : words)
            if (text.contains(word))
                found << word + QStringLiteral(" in \"") + text + u'"';
    return found;
}

// The texts of `expected` that no visible widget shows (each may be part of a longer text).
inline QStringList missingTexts(const QWidget& root, const QStringList& expected) {
    const QStringList texts = visibleTexts(root);
    QStringList missing;
    for (const QString& want : expected) {
        const bool found = std::any_of(texts.begin(), texts.end(),
                                       [&](const QString& t) { return t.contains(want); });
        if (!found)
            missing << want;
    }
    return missing;
}

// Visible single-line labels whose text is wider than their contents (names and widths).
inline QStringList clippedLabels(const QWidget& root) {
    QStringList clipped;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->wordWrap() || label->text().isEmpty() ||
            label->textFormat() == Qt::RichText || label->text().contains(u'\n'))
            continue;
        const qreal needed = QFontMetricsF(label->font()).horizontalAdvance(label->text());
        const int room = label->contentsRect().width() - 2 * label->margin() - label->indent();
        if (needed > room + 1)
            clipped << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                           .arg(label->objectName(), label->text())
                           .arg(qRound(needed))
                           .arg(room);
    }
    return clipped;
}

// Visible word-wrapped labels given less height than their text needs at their width: the
// lines past the first are cut off.
inline QStringList cutWrappedLabels(const QWidget& root) {
    QStringList cut;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || !label->wordWrap() || label->text().isEmpty())
            continue;
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            cut << QStringLiteral("%1 \"%2\" needs %3 px high, has %4")
                       .arg(label->objectName(), label->text())
                       .arg(needed)
                       .arg(label->height());
    }
    return cut;
}

// All three at once, for a view laid out and shown.
inline void expectShows(QWidget& root, const QStringList& expected = {}) {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    const QImage picture = root.grab().toImage();
    EXPECT_GE(distinctColours(picture), 8) << "a blank render: " << root.objectName().toStdString();
    const QStringList missing = missingTexts(root, expected);
    EXPECT_TRUE(missing.isEmpty()) << "not shown: " << missing.join(" | ").toStdString();
    const QStringList clipped = clippedLabels(root);
    EXPECT_TRUE(clipped.isEmpty()) << "clipped: " << clipped.join(" | ").toStdString();
}

}  // namespace varnu::test
