/*
 * Compares the attention list with the turns remembered from the previous call and works out what
 * to announce and retract. change() reads `announced` and `seen` first and updates both
 * afterwards, so the order of its parts matters; view() edits the same two tables between calls.
 */
#include "features/native/AttentionLedger.h"

namespace varnu {

AttentionLedger::Change AttentionLedger::change(const QList<AttentionItem>& items) {
    QHash<QString, Turn> current;
    current.reserve(items.size());
    for (const AttentionItem& item : items)
        current.insert(item.id, Turn::of(item));

    Change out;
    if (primed) {
        for (auto it = announced.cbegin(); it != announced.cend(); ++it)
            if (!current.contains(it.key()))
                out.retract << it.key();
        for (const AttentionItem& item : items) {
            const Turn turn = Turn::of(item);
            bool announce = false;
            // A viewed turn is compared whole, activity included; otherwise a new activity time in
            // the same status stays quiet.
            if (const auto s = seen.constFind(item.id); s != seen.cend())
                announce = *s != turn;
            else if (const auto a = announced.constFind(item.id); a != announced.cend())
                announce = a->status != turn.status;
            else
                announce = true;
            if (announce)
                out.announce << item;
        }
    }

    announced = current;
    primed = true;
    for (auto it = seen.begin(); it != seen.end();) {
        const auto now = current.constFind(it.key());
        // Once the turn has moved on, the next comparison goes by status again.
        if (now == current.cend() || *now != *it)
            it = seen.erase(it);
        else
            ++it;
    }
    return out;
}

void AttentionLedger::view(const QString& id, const QList<AttentionItem>& attention) {
    for (const AttentionItem& item : attention) {
        if (item.id == id) {
            seen.insert(id, Turn::of(item));
            return;
        }
    }
    // Forgotten here, it will not be retracted by the next change().
    announced.remove(id);
    seen.remove(id);
}

}  // namespace varnu
