#include "wire/WireFiles.h"

#include "wire/APIClient.h"
#include "wire/Endpoints.h"

namespace varnu {

FSEntry FSEntry::fromJson(const JsonReader& r) {
    FSEntry e;
    e.name = r.required<QString>("name");
    e.isDir = r.required<bool>("isDir");
    e.size = r.required<qint64>("size");
    e.mtime = r.optional<QDateTime>("mtime");
    e.writable = r.optional<bool>("writable");
    return e;
}

QJsonObject FSEntry::toJson() const {
    return JsonWriter()
        .set("name", name)
        .set("isDir", isDir)
        .set("size", size)
        .setIfPresent("mtime", mtime)
        .setIfPresent("writable", writable)
        .object();
}

FSBrowseResponse FSBrowseResponse::fromJson(const JsonReader& r) {
    FSBrowseResponse b;
    b.path = r.value<QString>("path", {});
    b.parent = r.optional<QString>("parent");
    b.homeDir = r.optional<QString>("homeDir");
    b.entries = r.value<std::vector<FSEntry>>("entries", {});
    // An explicit isEmpty wins over the entries.
    b.isEmpty = r.value<bool>("isEmpty", b.entries.empty());
    b.isGitRepo = r.value<bool>("isGitRepo", false);
    b.roots = r.value<std::vector<QString>>("roots", {});
    return b;
}

FSFileResponse FSFileResponse::fromJson(const JsonReader& r) {
    FSFileResponse f;
    f.path = r.value<QString>("path", {});
    f.content = r.value<QString>("content", {});
    f.size = r.optional<qint64>("size");
    f.truncated = r.value<bool>("truncated", false);
    f.encoding = r.optional<QString>("encoding");
    return f;
}

FSPathResponse FSPathResponse::fromJson(const JsonReader& r) {
    return {r.required<QString>("path")};
}

QJsonObject MkdirRequest::toJson() const {
    return JsonWriter().set("parent", parent).set("name", name).object();
}

QJsonObject DuplicateRequest::toJson() const {
    return JsonWriter()
        .set("src", src)
        .set("dstParent", dstParent)
        .set("dstName", dstName)
        .object();
}

MkdirRequest MkdirRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("parent"), r.required<QString>("name")};
}

DuplicateRequest DuplicateRequest::fromJson(const JsonReader& r) {
    return {r.required<QString>("src"), r.required<QString>("dstParent"),
            r.required<QString>("dstName")};
}

QCoro::Task<FSBrowseResponse> hostListing(APIClient& api, QString hostId, QString path) {
    QCoro::Task<FSBrowseResponse> read = api.get<FSBrowseResponse>(Endpoints::hostFS(hostId, path));
    co_return co_await std::move(read);
}

QCoro::Task<FSBrowseResponse> browseHost(APIClient& api, QString hostId,
                                         std::optional<QString> path) {
    QCoro::Task<FSBrowseResponse> read =
        api.get<FSBrowseResponse>(Endpoints::hostBrowse(hostId, path));
    co_return co_await std::move(read);
}

QCoro::Task<FSFileResponse> readHostFile(APIClient& api, QString hostId, QString path,
                                         qint64 maxBytes) {
    const Endpoints::Query query{{"maxBytes", QString::number(maxBytes)}, {"path", path}};
    QCoro::Task<FSFileResponse> read = api.get<FSFileResponse>(
        Endpoints::url(QStringList{"agent", "hosts", hostId, "fs", "read"}, query));
    co_return co_await std::move(read);
}

QCoro::Task<FSPathResponse> makeHostFolder(APIClient& api, QString hostId, MkdirRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "fs", "mkdir"}), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<FSPathResponse>(bytes);
}

QCoro::Task<FSPathResponse> duplicateHostFolder(APIClient& api, QString hostId,
                                                DuplicateRequest request) {
    QCoro::Task<QByteArray> send =
        api.post(Endpoints::url(QStringList{"agent", "hosts", hostId, "fs", "duplicate"}), request);
    const QByteArray bytes = co_await std::move(send);
    co_return Wire::decodeStrict<FSPathResponse>(bytes);
}

}  // namespace varnu
