// The devserver's file routes keep every path inside the sandbox's allowed folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrlQuery>

#include "../RawHttp.h"
#include "devserver/DemoState.h"
#include "devserver/Sandbox.h"
#include "support/DevServerFixture.h"

namespace varnu {
namespace {

// Sends plain HTTP requests to the file routes of one demo host and checks the status, the error
// code and what is on disk afterwards. SetUp signs in the demo user, and send attaches that token
// to each request it makes. url builds the address below the host and encodes the parameters. The
// sandbox's localPath turns a path on the simulated host into a real one, so a test can see
// whether a folder was created or not.
class FileRoutesTest : public test::DevServerFixture {
protected:
    void SetUp() override {
        DevServerFixture::SetUp();
        // The base SetUp has to run first, because signing in needs the running server.
        token = dev::demo(*server).signIn(dev::DemoState::kDemoUserId).accessToken.toUtf8();
    }
    // Going around the typed client shows the status and error code as the server sent them,
    // before any decoding.
    test::RawAnswer send(const QUrl& u, const QByteArray& method, const QByteArray& body = {}) {
        return test::rawSend(u, method, body, token);
    }
    QByteArray token;
    QString host() const { return QStringLiteral("h_demo"); }
    QUrl url(const QString& tail, const QList<std::pair<QString, QString>>& query = {}) const {
        QUrl u = base().resolved(QUrl("agent/hosts/" + host() + "/" + tail));
        QUrlQuery q;
        // Values are percent-encoded before they are added, so reserved characters such as "&" or
        // "+" arrive as part of the value; "/" becomes "%2F".
        for (const auto& [k, v] : query)
            q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
        // Without parameters the URL gets no query, which is how a test asks for the default
        // folder.
        if (!query.isEmpty())
            u.setQuery(q);
        return u;
    }
};

TEST_F(FileRoutesTest, TraversalTableNeverLeavesTheAllowedFolders) {
    struct Case {
        const char* path;
        int status;
        const char* error;
    };
    // A path containing ".." is refused even if it would end somewhere allowed:
    // "/home/demo/projects/.." is just "/home/demo". "/home/demox" shows that an allowed folder
    // matches whole names, not a text prefix. Links are followed before the check, and a missing
    // name behind one gives 403, not 404, so the answer does not tell what exists there. Single
    // dots and doubled slashes are tidied away: "//home//demo/" counts as "/home/demo".
    const Case cases[] = {
        {"/home/demo/../../etc", 403, "traversal_forbidden"},
        {"/home/demo/projects/..", 403, "traversal_forbidden"},
        {"/home/demo/..", 403, "traversal_forbidden"},
        {"/etc", 403, "path_not_allowed"},
        {"/", 403, "path_not_allowed"},
        {"/home/demox", 403, "path_not_allowed"},
        {"/home/demo/escape", 403, "path_not_allowed"},  // a link to the real /etc
        {"/home/demo/escape/ssl", 403, "path_not_allowed"},
        {"/home/demo/escape/no-such-thing", 403, "path_not_allowed"},
        {"home/demo", 400, "invalid_path"},
        {"/home/demo/./notes", 200, ""},
        {"//home//demo/", 200, ""},
        {"/srv/shared", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (const char* route : {"fs", "fs/browse"}) {
            test::RawAnswer a = send(url(route, {{"path", c.path}}), "GET");
            EXPECT_EQ(a.status, c.status) << route << " " << a.body.constData();
            // The rows that succeed have no error code to compare; their empty string only fills
            // the column.
            if (c.status != 200) {
                EXPECT_EQ(a.error(), QString(c.error)) << route;
            }
        }
    }
    // Reading follows the same rules, and a file outside the roots stays unread.
    for (const char* path :
         {"/etc/secret", "/home/demo/../../etc/secret", "/home/demo/escape/hostname"}) {
        SCOPED_TRACE(path);
        test::RawAnswer a = send(url("fs/read", {{"path", path}, {"maxBytes", "100"}}), "GET");
        EXPECT_EQ(a.status, 403);
        // The status alone would not show a refusal whose body still carried the file's text, so
        // the body is searched too.
        EXPECT_FALSE(a.body.contains("outside every allowed folder"));
    }
}

TEST_F(FileRoutesTest, FolderNamesAreOnePlainNameAndSourcesAreConfined) {
    for (const char* name : {"..", ".", "", "a/b", "../../tmp/x"}) {
        SCOPED_TRACE(name);
        // The parent is allowed, so only the name can cause the refusal. Joined as it stands,
        // "../../tmp/x" below "/home/demo" would end up at "/tmp/x".
        QJsonObject body{{"parent", "/home/demo"}, {"name", name}};
        test::RawAnswer a = send(url("fs/mkdir"), "POST", QJsonDocument(body).toJson());
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.error(), "invalid_name");
        // The target name of a copy follows the same rule; source and target parent are valid
        // here.
        QJsonObject dup{
            {"src", "/home/demo/notes"}, {"dstParent", "/home/demo"}, {"dstName", name}};
        EXPECT_EQ(send(url("fs/duplicate"), "POST", QJsonDocument(dup).toJson()).status, 400);
    }
    // Here the target is fine and the source is the link that leads outside, so a copy must be
    // refused for what it reads as well as for where it writes.
    QJsonObject outside{
        {"src", "/home/demo/escape"}, {"dstParent", "/home/demo"}, {"dstName", "loot"}};
    test::RawAnswer a = send(url("fs/duplicate"), "POST", QJsonDocument(outside).toJson());
    EXPECT_EQ(a.status, 403);
    // Checks the disk as well, since a copy that was refused halfway could still leave a folder
    // behind.
    EXPECT_FALSE(QFileInfo::exists(dev::sandbox(*server).localPath("/home/demo/loot")));
    QJsonObject into{{"parent", "/etc"}, {"name", "planted"}};
    EXPECT_EQ(send(url("fs/mkdir"), "POST", QJsonDocument(into).toJson()).status, 403);
    EXPECT_FALSE(QFileInfo::exists(dev::sandbox(*server).localPath("/etc/planted")));
}

TEST_F(FileRoutesTest, ListsReadsMakesAndCopiesInsideTheSandbox) {
    // With no path given, browsing starts at the home folder.
    test::RawAnswer home = send(url("fs/browse"), "GET");
    ASSERT_EQ(home.status, 200);
    EXPECT_EQ(home.object().value("path").toString(), "/home/demo");
    EXPECT_FALSE(home.object().contains("parent"));  // the top of what may be browsed
    EXPECT_EQ(home.object().value("roots").toArray(), QJsonArray{"/srv/shared"});

    test::RawAnswer project = send(url("fs", {{"path", "/home/demo/projects/varnu-demo"}}), "GET");
    EXPECT_TRUE(project.object().value("isGitRepo").toBool());
    EXPECT_EQ(project.object().value("parent").toString(), "/home/demo/projects");

    test::RawAnswer cut =
        send(url("fs/read", {{"path", "/home/demo/notes/todo.md"}, {"maxBytes", "6"}}), "GET");
    // "- read" is exactly the six bytes asked for. The truncated flag tells the reader that the
    // file goes on.
    EXPECT_EQ(cut.object().value("content").toString(), "- read");
    EXPECT_TRUE(cut.object().value("truncated").toBool());
    test::RawAnswer bin = send(url("fs/read", {{"path", "/home/demo/data.bin"}}), "GET");
    EXPECT_EQ(bin.object().value("encoding").toString(), "binary");

    QJsonObject mk{{"parent", "/home/demo"}, {"name", "fresh"}};
    test::RawAnswer made = send(url("fs/mkdir"), "POST", QJsonDocument(mk).toJson());
    EXPECT_EQ(made.object().value("path").toString(), "/home/demo/fresh");
    // Making a folder that already exists is a conflict; the existing one is not quietly reused.
    EXPECT_EQ(send(url("fs/mkdir"), "POST", QJsonDocument(mk).toJson()).status, 409);

    QJsonObject dup{
        {"src", "/home/demo/notes"}, {"dstParent", "/home/demo"}, {"dstName", "notes2"}};
    test::RawAnswer copied = send(url("fs/duplicate"), "POST", QJsonDocument(dup).toJson());
    EXPECT_EQ(copied.object().value("path").toString(), "/home/demo/notes2");
    // Looks for a file inside the copy, since an empty target folder would satisfy the answer
    // checked above.
    EXPECT_TRUE(QFileInfo::exists(dev::sandbox(*server).localPath("/home/demo/notes2/todo.md")));
}

// Each failure the file browser words comes back with its code, never as an empty answer.
TEST_F(FileRoutesTest, FailuresComeBackWithTheCodesTheBrowserWords) {
    struct Case {
        const char* route;
        QList<std::pair<QString, QString>> query;
        int status;
        const char* code;
    };
    // A missing path is 404, while a path of the wrong kind is 400: browsing a file, or reading a
    // folder. A maxBytes that is negative or not a number is refused rather than replaced by a
    // default. Paths outside the allowed folders keep their own codes on the read route.
    const Case cases[] = {
        {"fs", {{"path", "/home/demo/no-such-folder"}}, 404, "not_found"},
        {"fs/browse", {{"path", "/home/demo/notes/todo.md"}}, 400, "fs_failed"},
        {"fs/read", {{"path", "/home/demo/notes/missing.md"}}, 404, "not_found"},
        {"fs/read", {{"path", "/home/demo/notes"}}, 400, "fs_failed"},
        {"fs/read",
         {{"path", "/home/demo/notes/todo.md"}, {"maxBytes", "-1"}},
         400,
         "invalid_request"},
        {"fs/read",
         {{"path", "/home/demo/notes/todo.md"}, {"maxBytes", "lots"}},
         400,
         "invalid_request"},
        {"fs/read", {{"path", "/home/demo/../../etc/passwd"}}, 403, "traversal_forbidden"},
        {"fs/read", {{"path", "/etc/passwd"}}, 403, "path_not_allowed"},
        {"fs/read", {{"path", "etc/passwd"}}, 400, "invalid_path"},
    };
    for (const Case& c : cases) {
        // Uses the first parameter as the label, so each row needs at least one and puts its path
        // first.
        SCOPED_TRACE(std::string(c.route) + " " + c.query.first().second.toStdString());
        const test::RawAnswer a = send(url(c.route, c.query), "GET");
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.error(), c.code);
    }

    // An offline host's agent reads nothing.
    const test::RawAnswer off = test::rawSend(base().resolved(QUrl("dev/hosts/h_demo/status")),
                                              "POST", R"({"status":"offline"})", token);
    // Stops here if the host did not go offline, since the checks below would then say nothing
    // about an offline host. The host stays offline afterwards, so this part belongs at the end.
    ASSERT_LT(off.status, 300) << off.body.toStdString();
    for (const char* route : {"fs", "fs/read"}) {
        // The file exists and was readable while the host was online, so the 503 comes from the
        // missing agent and not from the path.
        const test::RawAnswer a = send(url(route, {{"path", "/home/demo/notes/todo.md"}}), "GET");
        EXPECT_EQ(a.status, 503) << route;
        EXPECT_EQ(a.error(), "agent_not_connected") << route;
    }
}

}  // namespace
}  // namespace varnu
