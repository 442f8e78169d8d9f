#pragma once

#include <functional>
#include <optional>

#include "design/ui/BillingWebLink.h"
#include "design/ui/KitButton.h"

namespace varnu {

// The settings' buttons: available while enabled and not busy, otherwise drawn in their
// inactive colours and deaf to clicks and keys. Busy shows only through the busy title and
// the inactive look, never a spinner. `action` runs once per click.
class SettingsButton : public KitButton {
    Q_OBJECT
public:
    void set(bool busy, bool enabled);
    QSize sizeHint() const override;

protected:
    SettingsButton(const QString& title, std::optional<QString> busyTitle, Kind kind,
                   std::function<void()> action, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
};

// Primary: a solid block in the text colour with the label in the page colour.
class SettingsInkButton : public SettingsButton {
    Q_OBJECT
public:
    SettingsInkButton(const QString& title, std::optional<QString> busyTitle,
                      std::function<void()> action, QWidget* parent = nullptr);
};

// Secondary: an outline; its text never changes while busy.
class SettingsQuietButton : public SettingsButton {
    Q_OBJECT
public:
    SettingsQuietButton(const QString& title, std::function<void()> action,
                        QWidget* parent = nullptr);
};

// Destroys or disconnects something: outline and label in the danger colour, corners of 6.
class SettingsDestructiveButton : public SettingsButton {
    Q_OBJECT
public:
    SettingsDestructiveButton(const QString& title, std::optional<QString> busyTitle,
                              std::function<void()> action, QWidget* parent = nullptr);
};

// A text link (12 pt, accent) that opens a web page; its tooltip is the whole address.
class SettingsLink : public BillingWebLink {
    Q_OBJECT
public:
    SettingsLink(const QString& title, const QUrl& url, QWidget* parent = nullptr);
};

}  // namespace varnu
