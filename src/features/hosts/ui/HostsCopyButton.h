#pragma once

#include <chrono>

#include "design/ui/CopyFlash.h"
#include "features/hosts/ui/HostsButton.h"

namespace varnu {

class Clock;

// A quiet button that puts `value` on the clipboard and reads "Copied" for 1.6 s after the
// press that made it so; a press while "Copied" shows copies again without restarting the
// 1.6 s.
class HostsCopyButton : public HostsButton {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCopiedFor = CopyFlash::kCopiedFor;

    HostsCopyButton(const QString& value, const QString& title, Clock& clock,
                    QWidget* parent = nullptr);

    bool copied() const { return m_flash->copied(); }
    QString value() const { return m_flash->value(); }

private:
    CopyButtonFlash* m_flash;
};

}  // namespace varnu
