/*
 * Gives a filter field its Escape behaviour through an event filter that sees the field's keys
 * before the field does. One press can arrive as a ShortcutOverride and then as a KeyPress; the
 * first only claims the key, the second acts on it. Escape with a modifier passes through.
 */
#include "design/ui/FilterFieldKeys.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace varnu {

namespace {
class FilterEscape final : public QObject {
public:
    explicit FilterEscape(QLineEdit* field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // ShortcutOverride first, so no window shortcut on Escape takes the key away.
        const bool override = event->type() == QEvent::ShortcutOverride;
        if (watched == m_field && (override || event->type() == QEvent::KeyPress)) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                event->accept();
                if (override)
                    return true;
                // With "abc" typed, the first Escape empties the field and keeps the focus; the
                // second finds it empty and gives the focus up.
                if (!m_field->text().isEmpty())
                    m_field->clear();
                else
                    m_field->clearFocus();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* m_field;
};
}  // namespace

void installFilterFieldKeys(QLineEdit* field) {
    field->setClearButtonEnabled(true);
    // The field is the filter's parent, so the filter is deleted along with it.
    field->installEventFilter(new FilterEscape(field));
}

}  // namespace varnu
