/*
 * Copies text to the clipboard and, for a button, swaps its title to "Copied" until a wait on the
 * clock ends.
 */
#include "design/ui/CopyFlash.h"

#include <qcoro/qcorotask.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "design/ui/KitButton.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace varnu {

void CopyFlash::copy(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void CopyFlash::settleLater(QObject* owner, Clock& clock, std::function<void()> settle) {
    // The lambda captures nothing because it is a temporary that dies before the coroutine
    // resumes; parameters live in the coroutine's frame. The clock is only a reference and must
    // outlast the wait.
    detach(
        [](QPointer<QObject> owner, Clock& clock, std::function<void()> settle) -> QCoro::Task<> {
            // A sleep that throws still goes on to settle.
            try {
                QCoro::Task<> waiting = clock.sleep(kCopiedFor);
                co_await std::move(waiting);
            } catch (...) {
            }
            // settle() may use the owner's members, so it is skipped once the owner is gone.
            if (owner)
                settle();
        }(owner, clock, std::move(settle)),
        "copied flash");
}

CopyButtonFlash::CopyButtonFlash(KitButton& button, QString value, Clock& clock)
    : QObject(&button),
      m_button(button),
      m_value(std::move(value)),
      m_title(button.title()),
      m_clock(clock) {
    connect(&button, &QAbstractButton::clicked, this, &CopyButtonFlash::copy);
}

void CopyButtonFlash::copy() {
    CopyFlash::copy(m_value);
    // Another click during the flash copies again but does not extend the wait.
    if (m_copied)
        return;
    m_copied = true;
    m_button.setTitle(QStringLiteral("Copied"));
    CopyFlash::settleLater(this, m_clock, [this] {
        m_copied = false;
        m_button.setTitle(m_title);
    });
}

}  // namespace varnu
