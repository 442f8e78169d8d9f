#pragma once

#include <QString>

#include "design/Palette.h"

class QWidget;

namespace varnu {

class ThemedLabel;

// Small text pieces of the host screens.
namespace HostsText {
ThemedLabel* label(const QString& text, qreal points, Role role, bool wrap = false,
                   QWidget* parent = nullptr);
ThemedLabel* mono(const QString& text, qreal points, Role role, bool selectable = false,
                  QWidget* parent = nullptr);
ThemedLabel* semibold(const QString& text, qreal points, Role role, QWidget* parent = nullptr);
}  // namespace HostsText

}  // namespace varnu
