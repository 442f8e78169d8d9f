#pragma once

#include <QAbstractButton>
#include <QString>
#include <QUrl>
#include <functional>

namespace varnu {

// What the signed-out screens' own buttons share: a titled, focusable button with a pointing
// hand that follows the theme. Its title is also its accessible name.
class AuthButton : public QAbstractButton {
    Q_OBJECT
public:
    void setTitle(const QString& title);

protected:
    AuthButton(const QString& title, QSizePolicy::Policy horizontal, QWidget* parent);
};

// The primary button of the signed-out screens: the title on a filled rounded rectangle
// that takes the full width offered. Filled in `text` while enabled, `textFaint` while not.
class AuthInkButton : public AuthButton {
    Q_OBJECT
public:
    explicit AuthInkButton(const QString& title = {}, QWidget* parent = nullptr);
    // The title while the form's call is out; the title it has now is the one of the
    // idle form. `setBusy` switches between them.
    void setBusyTitle(const QString& title);
    void setBusy(bool busy);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_idleTitle;
    QString m_busyTitle;
};

// An underlined text button leading to another screen or running a secondary action.
// Disabled and drawn in `textFaint` while busy.
class AuthTextButton : public AuthButton {
    Q_OBJECT
public:
    explicit AuthTextButton(const QString& title = {}, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_busy = false;
};

// A text button named `name` that runs `run` when pressed.
AuthTextButton* authAction(const QString& title, const char* name, std::function<void()> run);

// A fixed link of our own (terms, privacy, the web site): its text in the given colour,
// opening the address in the browser.
class AuthLink : public QAbstractButton {
    Q_OBJECT
public:
    AuthLink(const QString& title, QUrl url, QFont font, bool tinted, QWidget* parent = nullptr);
    QUrl url() const { return m_url; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUrl m_url;
    bool m_tinted;
};

}  // namespace varnu
