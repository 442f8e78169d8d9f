/*
 * Thin helpers over the design layer's boxes and labels let a pane fill a column and later empty
 * and refill it, while the two session questions read the app's phase afresh on each call.
 */
#include "features/organisation/ui/OrganisationViews.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/ThemedLabel.h"
#include "features/settings/ui/SettingsPane.h"
#include "features/settings/ui/SettingsPaneContext.h"
#include "state/AppModel.h"

namespace varnu::OrganisationViews {

namespace {}

QWidget* box(int spacing, QWidget* parent) {
    return BareBox::column(spacing, parent);
}

// The cast is unchecked: pass only a widget whose layout is a QVBoxLayout, such as one from box().
QVBoxLayout* boxLayout(QWidget* column) {
    return static_cast<QVBoxLayout*>(column->layout());
}

QHBoxLayout* row(int spacing, Qt::Alignment align) {
    return BareBox::rowLayout(spacing, align);
}

ThemedLabel* label(const QString& text, qreal points, Role role, VarnuFont::Face face,
                   QWidget* parent) {
    auto* l = new ThemedLabel(text, VarnuFont::font(face, points), role, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

ThemedLabel* mono(const QString& text, Role role, QWidget* parent) {
    auto* l = new ThemedLabel(text, VarnuFont::monospace(TypeScale::caption), role, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Deletion is immediate, so pointers to widgets in the column dangle afterwards and their holders
// must reset them.
void clear(QWidget* column) {
    QLayout* layout = column->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        else if (QLayout* inner = item->layout()) {
            // Widgets in a nested row belong to the parent widget, not to the layout, so deleting
            // the row alone would leave them behind. Only one level of nesting is emptied.
            while (QLayoutItem* child = inner->takeAt(0)) {
                delete child->widget();
                delete child;
            }
        }
        delete item;
    }
}

bool signedIn(SettingsPaneContext& context) {
    return SettingsPane::signedInPhase(context.app.model);
}

bool launching(SettingsPaneContext& context) {
    return context.app.model.phase().is(AppPhase::Kind::Launching);
}

}  // namespace varnu::OrganisationViews
