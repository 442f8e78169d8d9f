#include "platform/TurnBudget.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QThread>

namespace varnu {
namespace {

struct Account {
    qint64 spentNs = 0;                          // by slices that have ended in this turn
    int open = 0;                                // slices open now, nested
    QElapsedTimer outer;                         // since the outermost open slice began
    QPointer<QAbstractEventDispatcher> watched;  // whose turns open the account
};

thread_local Account t_account;

// Follows the thread's event dispatcher: a turn starts when it wakes or is about to wait.
Account& turnAccount() {
    Account& a = t_account;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher && a.watched != dispatcher) {
        a.watched = dispatcher;
        a.spentNs = 0;
        auto open = [] { t_account.spentNs = 0; };
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, open,
                         Qt::DirectConnection);
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, open,
                         Qt::DirectConnection);
    }
    return a;
}

}  // namespace

TurnBudget::Slice::Slice() {
    Account& a = turnAccount();
    if (a.open++ == 0)
        a.outer.start();
}

TurnBudget::Slice::~Slice() {
    Account& a = t_account;
    if (--a.open == 0)
        a.spentNs += a.outer.nsecsElapsed();
}

bool TurnBudget::Slice::exhausted() const {
    const Account& a = t_account;
    return a.spentNs + a.outer.nsecsElapsed() >= qint64(kMs) * 1'000'000;
}

qint64 TurnBudget::spentNs() {
    const Account& a = turnAccount();
    return a.spentNs + (a.open > 0 ? a.outer.nsecsElapsed() : 0);
}

}  // namespace varnu
