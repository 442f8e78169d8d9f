// Endpoint building from identifiers that come from outside: an identifier is always
// exactly one path segment (or refused), a query value is always exactly that value, and
// neither ever adds a query, a fragment or another host.

#include <QUrl>

#include "common/FuzzCheck.h"
#include "wire/Endpoints.h"

using namespace varnu;

namespace {

const QUrl kBase(QStringLiteral("https://api.example.test/v1/"));

bool isDotOrEmpty(const QString& s) {
    return s.isEmpty() || s == QLatin1StringView(".") || s == QLatin1StringView("..");
}

// The percent-decoded path segments after the base's "/v1/".
QList<QByteArray> segmentsOf(const QUrl& url) {
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    const QByteArray prefix = "/v1/";
    FUZZ_CHECK(path.startsWith(prefix));
    path = path.mid(prefix.size());
    QList<QByteArray> out;
    for (const QByteArray& s : path.split('/'))
        out.append(QByteArray::fromPercentEncoding(s));
    return out;
}

QByteArray queryValue(const QUrl& url, const QByteArray& key) {
    for (const QByteArray& item : url.query(QUrl::FullyEncoded).toUtf8().split('&'))
        if (item.startsWith(key + '='))
            return QByteArray::fromPercentEncoding(item.mid(key.size() + 1));
    return "<absent>";
}

void checkSameServer(const QUrl& url, const char* scheme) {
    FUZZ_CHECK(url.isValid());
    FUZZ_CHECK(url.scheme() == QLatin1StringView(scheme));
    FUZZ_CHECK(url.host() == kBase.host());
    FUZZ_CHECK(url.port() == kBase.port());
    FUZZ_CHECK(url.userInfo().isEmpty());
    FUZZ_CHECK(!url.hasFragment());
}

void checkIds(const QString& id, const QString& value) {
    // What the id travels as: its UTF-8 (a lone surrogate becomes U+FFFD).
    const QByteArray idBytes = id.toUtf8();

    const QUrl users = Endpoints::url(QStringList{"agent", "hosts", id, "users"});
    if (isDotOrEmpty(id)) {
        FUZZ_CHECK(!users.isValid());
    } else {
        checkSameServer(users, "https");
        FUZZ_CHECK(!users.hasQuery());
        FUZZ_CHECK(segmentsOf(users) == (QList<QByteArray>{"agent", "hosts", idBytes, "users"}));
    }

    const QUrl fs = Endpoints::hostFS(id, value);
    if (!isDotOrEmpty(id)) {
        checkSameServer(fs, "https");
        FUZZ_CHECK(segmentsOf(fs) == (QList<QByteArray>{"agent", "hosts", idBytes, "fs"}));
        FUZZ_CHECK(queryValue(fs, "path") == value.toUtf8());
        FUZZ_CHECK(!fs.query(QUrl::FullyEncoded).contains(u'&'));
    }

    const QUrl attach = Endpoints::attach(id, Endpoints::AttachKind::shell);
    if (isDotOrEmpty(id)) {
        FUZZ_CHECK(!attach.isValid());
    } else {
        checkSameServer(attach, "wss");
        FUZZ_CHECK(segmentsOf(attach) == (QList<QByteArray>{"workspaces", idBytes, "attach"}));
        FUZZ_CHECK(attach.query(QUrl::FullyEncoded) == QLatin1StringView("kind=shell"));
    }

    const QUrl upload = Endpoints::upload(id, value);
    if (isDotOrEmpty(id) || isDotOrEmpty(value)) {
        FUZZ_CHECK(!upload.isValid());
    } else {
        checkSameServer(upload, "https");
        FUZZ_CHECK(!upload.hasQuery());
        FUZZ_CHECK(segmentsOf(upload) ==
                   (QList<QByteArray>{"workspaces", idBytes, "uploads", value.toUtf8()}));
    }

    // The text form keeps "/" but still refuses dot segments and never grows a query.
    const QUrl text = Endpoints::url(id);
    bool dots = false;
    for (QStringView s : QStringView(id).split(u'/'))
        dots = dots || s == u"." || s == u"..";
    if (dots) {
        FUZZ_CHECK(!text.isValid());
    } else {
        checkSameServer(text, "https");
        FUZZ_CHECK(!text.hasQuery());
        FUZZ_CHECK(segmentsOf(text).join('/') == idBytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Endpoints::setApiBaseForTesting(kBase);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const QByteArray first = split < 0 ? input : input.left(split);
    const QByteArray second = split < 0 ? QByteArray("x") : input.mid(split + 1);
    checkIds(QString::fromUtf8(first), QString::fromUtf8(second));
    // As UTF-16 units: lone surrogates and other text UTF-8 input cannot spell.
    checkIds(fuzz::units(data, size), QString::fromUtf8(second));
    return 0;
}
