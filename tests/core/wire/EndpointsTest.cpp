#include <gtest/gtest.h>

#include "platform/Diagnostics.h"
#include "wire/Endpoints.h"

namespace varnu {
namespace {

// Points the builders at a base for one test and puts the previous base back.
class EndpointsTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = Endpoints::apiBase(); }
    void TearDown() override { Endpoints::setApiBaseForTesting(m_saved); }
    static QString text(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }
    QUrl m_saved;
};

TEST_F(EndpointsTest, JoinsPathsOnAnyBaseForm) {
    for (const char* base : {"http://localhost:8080", "http://localhost:8080/"}) {
        Endpoints::setApiBaseForTesting(QUrl(base));
        EXPECT_EQ(text(Endpoints::url("me")), "http://localhost:8080/me") << base;
        EXPECT_EQ(text(Endpoints::url("agent/hosts")), "http://localhost:8080/agent/hosts");
    }
    for (const char* base : {"https://api.example.test/api", "https://api.example.test/api/"}) {
        Endpoints::setApiBaseForTesting(QUrl(base));
        EXPECT_EQ(text(Endpoints::url("me")), "https://api.example.test/api/me") << base;
    }
}

TEST_F(EndpointsTest, EncodesPathsQueriesAndSegments) {
    Endpoints::setApiBaseForTesting(QUrl("https://h.test"));
    struct Case {
        QUrl url;
        const char* expected;
    };
    const Case cases[] = {
        {Endpoints::url("a b/%/c;d"), "https://h.test/a%20b/%25/c%3Bd"},
        {Endpoints::url("news", {}), "https://h.test/news"},
        {Endpoints::url("x", {{"z", "1"}, {"a", "2"}, {"m", "3"}}), "https://h.test/x?a=2&m=3&z=1"},
        {Endpoints::url("x", {{"q", "a&b=c?d#e+f g/h:i"}}),
         "https://h.test/x?q=a%26b%3Dc%3Fd%23e%2Bf%20g/h:i"},
        {Endpoints::url("x", {{"q", "\u00e9"}}), "https://h.test/x?q=%C3%A9"},
        {Endpoints::hostFS("h1", "/home/u/my file+1.txt"),
         "https://h.test/agent/hosts/h1/fs?path=/home/u/my%20file%2B1.txt"},
        {Endpoints::hostFS("h1", ""), "https://h.test/agent/hosts/h1/fs?path="},
        {Endpoints::hostBrowse("h1", std::nullopt), "https://h.test/agent/hosts/h1/fs/browse"},
        {Endpoints::hostBrowse("h1", QString("")), "https://h.test/agent/hosts/h1/fs/browse"},
        {Endpoints::hostBrowse("h1", QString("/srv")),
         "https://h.test/agent/hosts/h1/fs/browse?path=/srv"},
        {Endpoints::agentHostCLIs("h1", false), "https://h.test/agent/hosts/h1/clis"},
        {Endpoints::agentHostCLIs("h1", true), "https://h.test/agent/hosts/h1/clis?refresh=1"},
        {Endpoints::closeHostOrphan("h1", "w 2"),
         "https://h.test/agent/hosts/h1/orphans/w%202/close"},
        {Endpoints::upload("w1", "notes/../x y.txt"),
         "https://h.test/workspaces/w1/uploads/notes%2F..%2Fx%20y.txt"},
        {Endpoints::upload("w1", "plain-name_1.txt"),
         "https://h.test/workspaces/w1/uploads/plain-name_1.txt"},
        {Endpoints::ssoStart("github", "abc-_XYZ"),
         "https://h.test/auth/sso/github/start"
         "?client=mobile&code_challenge=abc-_XYZ&code_challenge_method=S256"},
        {Endpoints::ssoLinkStart("google", "c"),
         "https://h.test/auth/sso/google/"
         "link?client=mobile&code_challenge=c&code_challenge_method=S256"},
        // Identifiers stay one segment whatever they hold.
        {Endpoints::url({"invitations", "a/b?c#d%e"}),
         "https://h.test/invitations/a%2Fb%3Fc%23d%25e"},
        {Endpoints::url({"beta-invites", "..x"}), "https://h.test/beta-invites/..x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.url), QString::fromUtf8(c.expected));
}

TEST_F(EndpointsTest, RefusesDotSegmentsAndEmptyIdentifiers) {
    Endpoints::setApiBaseForTesting(QUrl("https://h.test"));
    for (const char* id : {".", "..", ""}) {
        EXPECT_FALSE(Endpoints::url({"invitations", id}).isValid()) << id;
        EXPECT_FALSE(Endpoints::attach(id, Endpoints::AttachKind::agent).isValid()) << id;
        EXPECT_FALSE(Endpoints::closeHostOrphan("h1", id).isValid()) << id;
        EXPECT_FALSE(Endpoints::upload("w1", id).isValid()) << id;
    }
    EXPECT_FALSE(Endpoints::url("workspaces/../me").isValid());
    EXPECT_FALSE(Endpoints::url("workspaces/./diff").isValid());
    EXPECT_TRUE(Endpoints::url("workspaces/..x/diff").isValid());
}

TEST_F(EndpointsTest, WebSocketSchemes) {
    Endpoints::setApiBaseForTesting(QUrl("http://localhost:8080"));
    EXPECT_EQ(text(Endpoints::attach("w1", Endpoints::AttachKind::shell)),
              "ws://localhost:8080/workspaces/w1/attach?kind=shell");
    EXPECT_EQ(text(Endpoints::transcriptWatch("w1")),
              "ws://localhost:8080/workspaces/w1/transcript");
    Endpoints::setApiBaseForTesting(QUrl("https://h.test/api/"));
    EXPECT_EQ(text(Endpoints::attach("w1", Endpoints::AttachKind::agent)),
              "wss://h.test/api/workspaces/w1/attach");
}

TEST_F(EndpointsTest, BaseFromEnvironmentAcceptsHttpsOrLoopbackHttpOnly) {
    QStringList lines;
    Diagnostics::setSink([&](const QByteArray& line) { lines << QString::fromUtf8(line); });
    const QString hosted = Endpoints::kHostedBase;
    struct Case {
        std::optional<QString> value;
        QString base;
        bool warns;
    };
    const Case cases[] = {
        {std::nullopt, hosted, false},
        {QString(""), hosted, false},
        {QString("https://api.example.test"), "https://api.example.test", false},
        {QString("https://api.example.test/v1/"), "https://api.example.test/v1/", false},
        {QString("http://127.0.0.1:8080"), "http://127.0.0.1:8080", false},
        {QString("http://localhost:9/"), "http://localhost:9/", false},
        {QString("http://[::1]:9"), "http://[::1]:9", false},
        {QString("http://api.example.test"), hosted, true},
        {QString("http://10.0.0.5:8080"), hosted, true},
        {QString("ftp://x.test"), hosted, true},
        {QString("not a url"), hosted, true},
        // Credentials in the base would go out with every request.
        {QString("https://alice:s3cret@api.example.test"), hosted, true},
        {QString("https://alice@api.example.test"), hosted, true},
        {QString("https://:s3cret@api.example.test"), hosted, true},
        {QString("http://alice:pw@127.0.0.1:8080"), hosted, true},
        // A query or fragment would be glued onto every request path.
        {QString("https://h.test/base?q=1#f"), hosted, true},
        {QString("https://h.test/base?q=1"), hosted, true},
        {QString("https://h.test/base?"), hosted, true},
        {QString("https://h.test/base#f"), hosted, true},
        {QString("https://h.test/base#"), hosted, true},
        {QString("http://127.0.0.1:8080/?token=s3cret"), hosted, true},
    };
    for (const Case& c : cases) {
        lines.clear();
        EXPECT_EQ(Endpoints::baseFromEnvironment(c.value).toString(), c.base)
            << c.value.value_or("unset").toStdString();
        EXPECT_EQ(lines.size(), c.warns ? 1 : 0) << c.value.value_or("unset").toStdString();
        if (c.warns) {
            EXPECT_TRUE(lines.value(0).startsWith("[varnu] VARNU_API is ignored"));
            EXPECT_FALSE(lines.value(0).contains("s3cret")) << lines.value(0).toStdString();
        }
    }
    Diagnostics::setSink({});
}

}  // namespace
}  // namespace varnu
