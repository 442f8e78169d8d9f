#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <type_traits>

#include "platform/Cancellation.h"

namespace varnu {

class Clock;

struct SettingsActionState {
    bool busy = false;
    std::optional<QString> failure;  // the sentence of the last run that failed
    bool succeeded = false;          // the last run succeeded
    QString subject;                 // what it acts on (the key being revoked)
    bool operator==(const SettingsActionState&) const = default;
};

// The writes of one settings model, each by a key of the model's own (an enum): whether it
// runs, how its last run ended and what it acts on. `run` is the one way a settings write
// runs: one at a time per key, raced against its deadline, its failure worded, its
// follow-up (a reload) awaited before it is idle again. The state lives here, not in a
// pane: a pane shown again finds the write it started still running.
class SettingsActions : public QObject {
    Q_OBJECT
public:
    using Call = std::function<QCoro::Task<>()>;
    using Word = std::function<QString(std::exception_ptr)>;

    // `describe` words every failure a run is given no words of its own for.
    SettingsActions(Clock& clock, Word describe, QObject* parent = nullptr);

    template <typename Key>
    requires std::is_enum_v<Key>
    const SettingsActionState& state(Key key) const { return stateOf(static_cast<int>(key)); }
    template <typename Key>
    requires std::is_enum_v<Key>
    bool isBusy(Key key) const { return state(key).busy; }

    // Forgets how the last run of `key` ended (its failure shown where it was started, now
    // closed); nothing while it runs.
    template <typename Key>
    requires std::is_enum_v<Key>
    void dismiss(Key key) { dismissKey(static_cast<int>(key)); }

    // Forgets every key's state, running or not: what they did belonged to an organisation
    // (or a person) no longer current. The runs still in flight end without a word: their
    // outcome lands nowhere, and the same key may run again at once.
    void reset();

    // Runs one write of `key`. While the same key runs it sends nothing and answers none
    // (the running call's outcome lands in its state). Otherwise the key is busy (with
    // `subject`), `call` races `limit`, a failure is worded by `word` (else `describe`), and
    // after a success `after` is awaited (its failure never turns the success into one)
    // before the key is idle again, succeeded or with its failure. Answers the failure's
    // sentence, none when it worked. The actions (and their model) may go meanwhile.
    template <typename Key>
    requires std::is_enum_v<Key>
    static QCoro::Task<std::optional<QString>> run(QPointer<SettingsActions> self, Key key,
                                                   QString subject, std::chrono::milliseconds limit,
                                                   Call call, Word word = {}, Call after = {}) {
        return runKey(std::move(self), static_cast<int>(key), std::move(subject), limit,
                      std::move(call), std::move(word), std::move(after));
    }

Q_SIGNALS:
    // After any change of an action's state.
    void changed();

private:
    const SettingsActionState& stateOf(int key) const;
    void set(int key, SettingsActionState state);
    void dismissKey(int key);
    static QCoro::Task<std::optional<QString>> runKey(QPointer<SettingsActions> self, int key,
                                                      QString subject,
                                                      std::chrono::milliseconds limit, Call call,
                                                      Word word, Call after);

    Clock& m_clock;
    Word m_describe;
    std::map<int, SettingsActionState> m_states;
    // Moved on by `reset()`: a run begun before it touches no state.
    Generation m_era;
};

}  // namespace varnu
