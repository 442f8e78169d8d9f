#pragma once

#include <QUrl>
#include <functional>

namespace varnu {

// Opens web pages in the person's browser. Only http and https addresses with a host are
// ever handed to the system; anything else (file:, javascript:, custom schemes) is refused,
// because these addresses often come from outside text.
class ExternalLinks {
public:
    static bool isOpenable(const QUrl& url);
    // Returns whether the address was handed on.
    static bool open(const QUrl& url);

    // Tests replace what "handing on" does; pass {} to restore the system's handler.
    using Handler = std::function<void(const QUrl&)>;
    static void setHandler(Handler handler);
};

}  // namespace varnu
