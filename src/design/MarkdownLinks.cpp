#include "design/MarkdownLinks.h"

#include <QUrl>

#include "platform/ui/ExternalLinks.h"

namespace varnu {

namespace {

bool isAsciiAlnum(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The usual target, "http(s)://host" and then nothing or a path, query or fragment, with a
// host name of plain ASCII labels: a URL made of it is always a web link, so none is made.
bool plainWebTarget(QStringView t) {
    qsizetype p = 0;
    if (t.startsWith(u"https://", Qt::CaseInsensitive))
        p = 8;
    else if (t.startsWith(u"http://", Qt::CaseInsensitive))
        p = 7;
    else
        return false;
    qsizetype label = p;
    bool letter = false;  // in the last label: a name, never a number
    qsizetype i = p;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u'/' || c == u'?' || c == u'#')
            break;
        if (c == u'.') {
            if (i == label || t[i - 1] == u'-' || i - label > 63)
                return false;
            label = i + 1;
            letter = false;
        } else if (isAsciiAlnum(c) || (c == u'-' && i != label)) {
            letter = letter || c > u'9';
        } else {
            return false;
        }
    }
    return i > label && i - label <= 63 && i - p <= 253 && t[i - 1] != u'-' && letter;
}

}  // namespace

bool markdownLinkOpens(const QString& target) {
    return plainWebTarget(target) || ExternalLinks::isOpenable(QUrl(target, QUrl::TolerantMode));
}

}  // namespace varnu
