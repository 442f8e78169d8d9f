#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace varnu {

// A trip through the system browser to a page that sends the browser back to the app's own
// scheme. A second copy of the app started with that callback hands it over through the
// single-instance socket, and the running copy gives it to deliver(). The browser says
// nothing when its tab is closed, so a trip waits until the callback comes or the person
// cancels. At most one trip is pending; a callback is taken only while one is.
class WebAuthSession : public QObject {
    Q_OBJECT
public:
    // Opens the URL in the system browser; false when no browser could be started.
    using OpenBrowser = std::function<bool(const QUrl&)>;

    struct Answer {
        enum class Kind { url, cancelled, noBrowser };
        Kind kind = Kind::cancelled;
        QString url;  // the callback, for Kind::url
        bool operator==(const Answer&) const = default;
    };

    static constexpr const char kScheme[] = "varnu";

    explicit WebAuthSession(OpenBrowser open, QObject* parent = nullptr);
    ~WebAuthSession() override;

    // Opens the browser on the start URL and waits for the callback. A trip that is still
    // pending when a new one starts ends as cancelled.
    QCoro::Task<Answer> run(QUrl start);

    // A callback handed over from outside: taken (true) only while a trip is pending and
    // only when it is a URL of the app's scheme; anything else is refused.
    bool deliver(const QString& url);

    // The person gave up waiting: the pending trip ends as cancelled.
    void cancel();

    bool pending() const { return m_trip != nullptr; }

Q_SIGNALS:
    void pendingChanged(bool pending);

private:
    struct Trip;
    void finish(Answer answer);

    OpenBrowser m_open;
    std::shared_ptr<Trip> m_trip;
};

}  // namespace varnu
