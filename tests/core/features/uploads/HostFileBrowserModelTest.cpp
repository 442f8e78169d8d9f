// The host folder browser's state over scripted answers of the file browser's calls.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <deque>

#include "features/uploads/HostFileBrowserModel.h"
#include "support/UploadFakes.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

// Answers each listing from a queue the test fills; a held answer waits for `release`.
class ScriptedCalls final : public FilesCalls {
public:
    // Set one of the two. The error wins if both are set, and with neither the empty listing would
    // be dereferenced.
    struct Answer {
        std::optional<FSBrowseResponse> listing;
        std::optional<APIError> error;
    };
    // The path is recorded before the answer is looked at, so failed calls show up in asked too.
    // The queue must hold an answer for each call the model makes, since front() on an empty deque
    // is undefined.
    QCoro::Task<FSBrowseResponse> list(FilesRoute, QString, QString path) override {
        asked.push_back(path);
        Answer a = answers.front();
        // Taken off before the throw, so a second attempt after a failure gets the next answer.
        answers.pop_front();
        if (a.error)
            throw *a.error;
        co_return *a.listing;
    }
    QCoro::Task<FSFileResponse> read(QString, QString) override { co_return FSFileResponse{}; }

    std::deque<Answer> answers;
    std::vector<QString> asked;
};

// The home folder is the same whatever path is given, so a listing can lie outside it.
FSBrowseResponse folder(QString path, std::vector<FSEntry> entries = {}) {
    FSBrowseResponse r;
    r.path = std::move(path);
    r.homeDir = "/home/demo";
    r.entries = std::move(entries);
    return r;
}

TEST(HostFileBrowserModel, StartFolderFallsBackToHomeOnceAndFailuresKeepTheListing) {
    auto calls = std::make_shared<ScriptedCalls>();
    calls->answers = {{std::nullopt, APIError(403, "forbidden")}, {folder("/home/demo"), {}}};
    HostFileBrowserModel model(calls, "h1", "studio");
    // True marks the opening of the browser: when the start folder is refused, the model asks once
    // more.
    model.load(QString("/srv/project"), true);
    test::pumpEvents();
    // The second request has an empty path, not the home folder's name; the answer then says where
    // it landed.
    EXPECT_EQ(calls->asked, (std::vector<QString>{"/srv/project", ""}));
    ASSERT_TRUE(model.listing());
    EXPECT_EQ(model.listing()->path, "/home/demo");
    EXPECT_FALSE(model.errorText());

    // One answer is enough because a load with false doesn't try again. The earlier listing has to
    // survive the failure.
    calls->answers = {{std::nullopt, APIError(504, "agent_timeout")}};
    model.load(QString("/home/demo/deep/"), false);
    test::pumpEvents();
    EXPECT_EQ(model.listing()->path, "/home/demo");
    // The last part of the path, taken despite the trailing slash: "/home/demo/deep/" gives
    // "deep".
    EXPECT_EQ(model.failedName(), QString("deep"));
    EXPECT_EQ(model.errorText(),
              QString("The agent on studio didn't answer. Check it's online, then try again."));

    // With no listing at all, both failures of the opening: the second one is shown.
    HostFileBrowserModel fresh(calls, "h1", "studio");
    calls->answers = {{std::nullopt, APIError(403, "forbidden")},
                      {std::nullopt, APIError(0, "transport")}};
    fresh.load(QString("/srv"), true);
    test::pumpEvents();
    EXPECT_FALSE(fresh.listing());
    EXPECT_EQ(fresh.errorText(),
              QString("Can't reach Varnu. Check your connection, then try again."));
}

TEST(HostFileBrowserModel, FoldersFirstInTheFileManagersOrder) {
    // Case is ignored and digits compare as numbers, so file2 comes before file10, where a plain
    // character comparison would put file10 first.
    const std::vector<FSEntry> sorted = HostFileBrowserModel::sorted({{"file10", false, 1, {}, {}},
                                                                      {"zeta", true, 0, {}, {}},
                                                                      {"File1", false, 1, {}, {}},
                                                                      {"file2", false, 1, {}, {}},
                                                                      {"Alpha", true, 0, {}, {}}});
    QStringList names;
    for (const FSEntry& e : sorted)
        names << e.name;
    EXPECT_EQ(names, (QStringList{"Alpha", "zeta", "File1", "file2", "file10"}));
    auto calls = std::make_shared<ScriptedCalls>();
    // The folder already ends in a slash, so joining must not add another: "/srv/" and "a b" give
    // "/srv/a b", with the space left as it is.
    calls->answers = {{folder("/srv/"), {}}};
    HostFileBrowserModel model(calls, "h1", "studio");
    model.load(std::nullopt, true);
    test::pumpEvents();
    EXPECT_EQ(model.pathOf({"a b", false, 1, {}, {}}), "/srv/a b");
}

// A name from the host is joined to the folder only when it is one plain name: anything that
// would climb out, jump elsewhere or descend gives no path at all.
TEST(HostFileBrowserModel, HostNamesThatAreNotOnePlainNameGiveNoPath) {
    auto calls = std::make_shared<ScriptedCalls>();
    calls->answers = {{folder("/home/demo/project"), {}}};
    HostFileBrowserModel model(calls, "h1", "studio");
    model.load(std::nullopt, true);
    test::pumpEvents();
    // The last name is put together from pieces because a C string literal would end at the NUL
    // and leave plain "nul".
    for (const QString& name :
         {QString("../../../etc/passwd"), QString("/root/.ssh/id_ed25519"), QString("a/b.txt"),
          QString(".."), QString("."), QString(), QString("nul") + QChar(0) + "x"}) {
        // Tried as a file and as a folder, since the entry's kind must not bypass the name check.
        EXPECT_EQ(model.pathOf({name, false, 1, {}, {}}), std::nullopt) << name.toStdString();
        EXPECT_EQ(model.pathOf({name, true, 0, {}, {}}), std::nullopt) << name.toStdString();
    }
    // Only the whole name ".." is refused; a longer name that merely starts with two dots is an
    // ordinary one.
    EXPECT_EQ(model.pathOf({"..hidden", false, 1, {}, {}}), "/home/demo/project/..hidden");
}

}  // namespace
}  // namespace varnu
