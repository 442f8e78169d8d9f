#include "features/hosts/ui/HostsCopyButton.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include "platform/Cancellation.h"
#include "platform/Clock.h"

namespace varnu {

HostsCopyButton::HostsCopyButton(const QString& value, const QString& title, Clock& clock,
                                 QWidget* parent)
    : HostsButton(title, Kind::quiet, parent),
      m_value(value),
      m_restingTitle(title),
      m_clock(clock) {
    setObjectName(QStringLiteral("hostsCopyButton"));
    connect(this, &QAbstractButton::clicked, this, &HostsCopyButton::copy);
}

void HostsCopyButton::copy() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_value);
    }
    if (m_copied)
        return;
    m_copied = true;
    setTitle(QStringLiteral("Copied"));
    detach(settle(), "copy button reset");
}

QCoro::Task<> HostsCopyButton::settle() {
    QPointer<HostsCopyButton> self(this);
    Clock& clock = m_clock;
    QCoro::Task<> pause = clock.sleep(kCopiedFor);
    co_await std::move(pause);
    if (!self)
        co_return;
    m_copied = false;
    setTitle(m_restingTitle);
}

}  // namespace varnu
