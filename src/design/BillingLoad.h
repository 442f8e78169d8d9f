#pragma once

#include <QString>
#include <QUuid>
#include <optional>

#include "platform/Tone.h"

namespace varnu {

// The load state of one piece of page data. Every page starts idle.
template <typename T>
class BillingLoad {
public:
    enum class State { Loaded, Failed, Idle, Loading };

    static BillingLoad idle() { return BillingLoad(State::Idle); }
    static BillingLoad loading() { return BillingLoad(State::Loading); }
    static BillingLoad loaded(T value) {
        BillingLoad l(State::Loaded);
        l.m_value = std::move(value);
        return l;
    }
    // `message` is the sentence from BillingFailure::describe.
    static BillingLoad failed(QString message) {
        BillingLoad l(State::Failed);
        l.m_failure = std::move(message);
        return l;
    }

    State state() const { return m_state; }
    bool isLoaded() const { return m_state == State::Loaded; }
    bool isLoading() const { return m_state == State::Loading; }
    bool isFailed() const { return m_state == State::Failed; }
    bool isIdle() const { return m_state == State::Idle; }
    const T* value() const { return m_value ? &*m_value : nullptr; }
    const QString& failure() const { return m_failure; }

    // The pages' rule: never a second load while one runs; a load that is not forced does
    // nothing once the data is there.
    bool shouldStart(bool force) const {
        if (m_state == State::Loading)
            return false;
        return force || m_state != State::Loaded;
    }

    bool operator==(const BillingLoad&) const = default;

private:
    explicit BillingLoad(State s) : m_state(s) {}
    State m_state = State::Idle;
    std::optional<T> m_value;
    QString m_failure;
};

// A notice a page raises after an action, shown as a status line.
struct BillingNotice {
    QUuid id;
    QString text;
    std::optional<QString> detail;
    Tone tone = Tone::quiet;
    bool refreshable = false;

    // A notice with a fresh random id.
    static BillingNotice make(QString text, std::optional<QString> detail, Tone tone,
                              bool refreshable = false) {
        return {QUuid::createUuid(), std::move(text), std::move(detail), tone, refreshable};
    }
    bool operator==(const BillingNotice&) const = default;
};

}  // namespace varnu
