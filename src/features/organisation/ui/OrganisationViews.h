#pragma once

#include <QString>
#include <QWidget>

#include "design/Palette.h"
#include "design/VarnuFont.h"

class QHBoxLayout;
class QVBoxLayout;

namespace varnu {

struct SettingsPaneContext;
class ThemedLabel;

// Small building blocks the organisation panes share: a column widget, a row layout, a
// label in the design's faces, and emptying a box before it is filled again.
namespace OrganisationViews {
QWidget* box(int spacing, QWidget* parent = nullptr);
QVBoxLayout* boxLayout(QWidget* column);
QHBoxLayout* row(int spacing, Qt::Alignment align = Qt::AlignVCenter);
ThemedLabel* label(const QString& text, qreal points, Role role,
                   VarnuFont::Face face = VarnuFont::Face::Regular, QWidget* parent = nullptr);
ThemedLabel* mono(const QString& text, Role role, QWidget* parent = nullptr);
// Removes every widget and layout item of the column, so it can be filled anew.
void clear(QWidget* column);
// Signed in as the panes count it: the app is ready or reconnecting.
bool signedIn(SettingsPaneContext& context);
bool launching(SettingsPaneContext& context);
}  // namespace OrganisationViews

}  // namespace varnu
