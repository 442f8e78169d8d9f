#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

namespace varnu {

class Clock;
class KitButton;

// What a control that copies does: the text goes on the clipboard, and the control reads
// "Copied" for a while after.
struct CopyFlash {
    // How long a control reads "Copied".
    static constexpr std::chrono::milliseconds kCopiedFor{1600};

    // Puts `text` on the clipboard in place of what was there.
    static void copy(const QString& text);
    // Runs `settle` (the control reads as before) once kCopiedFor has passed on `clock`,
    // unless `owner` is gone by then.
    static void settleLater(QObject* owner, Clock& clock, std::function<void()> settle);
};

// What a copy button does: a click puts `value` on the clipboard and the button reads
// "Copied" for CopyFlash::kCopiedFor after the click that made it so, then its own title
// again; a click while it reads "Copied" copies again without restarting the wait. It lives
// as long as the button.
class CopyButtonFlash : public QObject {
public:
    CopyButtonFlash(KitButton& button, QString value, Clock& clock);

    bool copied() const { return m_copied; }
    const QString& value() const { return m_value; }

private:
    void copy();

    KitButton& m_button;
    QString m_value;
    QString m_title;
    Clock& m_clock;
    bool m_copied = false;
};

}  // namespace varnu
