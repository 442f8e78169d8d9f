/*
 * A scripted host and a manual clock drive FilesModel through browsing, history, previews, sorting
 * and failure. A test scripts replies in FakeHost, creates the model, calls start, then advances
 * the clock until the reply falls due. The model reaches the host through two injected callbacks,
 * and FakeHost logs each request as it is made, so a test can also prove that nothing was asked.
 * Clock steps matter: checks made before an advance see the loading state, and those made after it
 * see the answer.
 */
#include "features/files/FilesModel.h"

#include <gtest/gtest.h>

#include <QHash>

#include "support/ManualClock.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

using std::chrono_literals::operator""s;
using std::chrono_literals::operator""ms;

// The default size is nonzero on purpose: a size of 0 makes the model refuse the preview as empty
// before it asks the host.
FSEntry file(QString name, qint64 size = 10, bool dir = false) {
    FSEntry e;
    e.name = std::move(name);
    e.size = size;
    e.isDir = dir;
    return e;
}

// A host whose folders and files answer after a scripted time on the manual clock.
struct FakeHost {
    // An error takes precedence over an answer. When error is unset, answer must hold a value,
    // because list dereferences it without checking.
    struct Listing {
        std::chrono::milliseconds after = 100ms;
        std::optional<FSBrowseResponse> answer;
        std::optional<APIError> error;
    };
    // This must be set before the first request, since both coroutines sleep on it. The fixture's
    // constructor does so.
    test::ManualClock* clock = nullptr;
    QHash<QString, Listing> folders;
    QHash<QString, std::pair<std::chrono::milliseconds, std::variant<FSFileResponse, APIError>>>
        files;
    QStringList asked;  // "list <route> <path>" and "read <path>"

    // The host may report a different path from the one requested. Passing resolved scripts that
    // case; the lookup key stays the requested path.
    void folder(const QString& path, std::vector<FSEntry> entries,
                std::chrono::milliseconds after = 100ms, QString resolved = {}) {
        FSBrowseResponse r;
        r.path = resolved.isEmpty() ? path : resolved;
        r.entries = std::move(entries);
        folders[path] = {after, r, std::nullopt};
    }

    // The request is logged before the first suspension, so it shows in asked without any clock
    // step. A path with no script answers 404 not_found after 100 ms.
    static QCoro::Task<FSBrowseResponse> list(FakeHost* h, FilesRoute route, QString path) {
        h->asked << QStringLiteral("list %1 %2")
                        .arg(route == FilesRoute::project ? "project" : "host", path);
        // The script is copied before the wait. Replacing the folder's entry later changes the
        // next request, not one already on its way.
        const Listing l =
            h->folders.value(path, Listing{100ms, std::nullopt, APIError(404, "not_found")});
        QCoro::Task<> wait = h->clock->sleep(l.after);
        co_await std::move(wait);
        if (l.error)
            throw *l.error;
        co_return *l.answer;
    }

    // This follows the same order as list: log, copy the script, wait, then throw or return. The
    // variant holds either a file or an error, so there is no third case to guard against.
    static QCoro::Task<FSFileResponse> read(FakeHost* h, QString path) {
        h->asked << "read " + path;
        const auto f = h->files.value(path, {100ms, APIError(404, "not_found")});
        QCoro::Task<> wait = h->clock->sleep(f.first);
        co_await std::move(wait);
        if (const auto* e = std::get_if<APIError>(&f.second))
            throw *e;
        co_return std::get<FSFileResponse>(f.second);
    }
};

class FilesModelTest : public ::testing::Test {
protected:
    // The context starts at /srv/app on devbox. That folder is the root the navigation tests must
    // not climb above, and the label appears in the failure headlines.
    FilesModelTest() {
        host.clock = &clock;
        context = {"h1", "devbox", "/srv/app", FilesIdentity::mapped("dev", 1000)};
    }

    // The callbacks capture the fixture and drop the host id, so one FakeHost answers for
    // whichever host the model names. The model must not outlive the fixture; tests keep it in a
    // local variable.
    std::unique_ptr<FilesModel> make() {
        return std::make_unique<FilesModel>(
            [this](FilesRoute r, QString, QString p) { return FakeHost::list(&host, r, p); },
            [this](QString, QString p) { return FakeHost::read(&host, p); }, clock, context);
    }

    static FSFileResponse text(QString content) {
        FSFileResponse r;
        r.content = std::move(content);
        return r;
    }

    test::ManualClock clock;
    FakeHost host;
    FilesModel::Context context;
};

TEST_F(FilesModelTest, HistoryBackForwardAndUp) {
    host.folder("/srv/app", {file("src", 0, true), file("README.md")});
    host.folder("/srv/app/src", {file("lib", 0, true)});
    host.folder("/srv/app/src/lib", {});
    auto m = make();
    m->start(context);
    clock.advance(100ms);
    EXPECT_FALSE(m->parent());  // never above the workspace's folder
    m->activate(file("src", 0, true));
    clock.advance(100ms);
    m->activate(file("lib", 0, true));
    clock.advance(100ms);
    EXPECT_EQ(m->parent(), "/srv/app/src");
    // The second step back is taken before the first folder has answered. History moves at once
    // and does not wait for listings, so two calls lead from lib through src to /srv/app.
    m->goBack();
    m->goBack();
    clock.advance(100ms);
    EXPECT_EQ(m->path(), "/srv/app");
    EXPECT_TRUE(m->canGoForward());
    EXPECT_FALSE(m->canGoBack());
    m->goForward();
    clock.advance(100ms);
    m->navigate("/srv/app", true);  // drops the forward entry
    clock.advance(100ms);
    EXPECT_FALSE(m->canGoForward());
    // A crumb above the workspace's folder can't be opened, though it is a real ancestor of the
    // current path.
    EXPECT_FALSE(m->canOpen({"srv", "/srv"}));
    EXPECT_TRUE(m->canOpen({"src", "/srv/app/src"}));
}

// While the next folder loads, the rows on screen are still the previous folder's: opening
// one must reach that folder's child, not a child of the folder still on its way.
TEST_F(FilesModelTest, RowsBelongToTheFolderTheyWereListedFrom) {
    host.folder("/srv/app", {file("docs", 0, true), file("notes.txt")});
    host.folder("/srv/app/slow", {}, 10s);
    host.folder("/srv/app/docs", {});
    host.files["/srv/app/notes.txt"] = {100ms, text("hi\n")};
    auto m = make();
    m->start(context);
    clock.advance(100ms);
    m->navigate("/srv/app/slow", true);
    EXPECT_EQ(m->path(), "/srv/app/slow");
    // The path already says slow, but the row came from /srv/app. Joining its name to the current
    // path would ask for /srv/app/slow/notes.txt, which has no script and would fail with 404.
    m->activate(file("notes.txt"));
    clock.advance(100ms);
    ASSERT_TRUE(std::holds_alternative<FilesPreview>(m->previewPhase()));
    EXPECT_EQ(std::get<FilesPreview>(m->previewPhase()).path, "/srv/app/notes.txt");
    m->navigate("/srv/app/slow", true);
    m->activate(file("docs", 0, true));
    // No clock step is needed here, because the fake logs the listing as soon as it is requested.
    EXPECT_EQ(host.asked.last(), "list project /srv/app/docs");
}

TEST_F(FilesModelTest, AnotherHostClearsHistoryAndListing) {
    host.folder("/srv/app", {file("a")});
    host.folder("/home/x", {}, 10s);
    auto m = make();
    m->start(context);
    clock.advance(100ms);
    m->navigate("/srv/app", true);
    clock.advance(100ms);
    FilesModel::Context other{"h2", "other", "/home/x", FilesIdentity::unmapped()};
    // The new folder takes 10 s to answer, so the empty listing seen next comes from the switch
    // itself and not from the reply. Rows of the old host must not stay visible under the new one.
    m->update(other);
    EXPECT_TRUE(m->entries().empty());
    EXPECT_FALSE(m->canGoBack());
    // Only a label change lists nothing again.
    const int asked = int(host.asked.size());
    other.hostLabel = "renamed";
    m->update(other);
    EXPECT_EQ(host.asked.size(), asked);
}

TEST_F(FilesModelTest, ListingFailuresGiveUpAndLateAnswers) {
    // The reply is due at 40 s, past the 35 s limit. The model fails at 35 s, and the later step
    // to 45 s lets the reply arrive after the model has given up.
    host.folder("/srv/app", {file("a")}, 40s);
    auto m = make();
    m->start(context);
    clock.advance(35s);
    EXPECT_EQ(m->phase(), FilesModel::Phase::failed);
    EXPECT_EQ(m->failure()->headline, "devbox hasn't answered in 35 seconds.");
    clock.advance(10s);
    EXPECT_TRUE(m->entries().empty());  // the late answer is dropped

    // A 401 on a listing leaves the model idle with no failure to show, unlike the other errors,
    // which carry a headline.
    host.folders["/srv/app"] = {100ms, std::nullopt, APIError(401, "unauthenticated")};
    m->refresh();
    clock.advance(100ms);
    EXPECT_EQ(m->phase(), FilesModel::Phase::idle);
    EXPECT_FALSE(m->failure());

    host.folders["/srv/app"] = {5s, std::nullopt, APIError(500, "fs_failed", "x")};
    m->refresh();
    // Stopping happens while the 500 is still 5 s away. Once it arrives it must not turn the idle
    // state into a failure.
    m->stopWaiting();
    EXPECT_EQ(m->phase(), FilesModel::Phase::idle);
    clock.advance(5s);
    EXPECT_FALSE(m->failure());
}

TEST_F(FilesModelTest, PreviewRefusalsBinaryTruncationAndSupersededAnswers) {
    host.folder("/srv/app", {});
    auto m = make();
    m->start(context);
    clock.advance(100ms);

    // Size is judged before the extension: this name would also be refused as an image, yet the
    // words speak of emptiness.
    m->preview(file("empty.png", 0));
    EXPECT_EQ(std::get<FilesModel::PreviewRefused>(m->previewPhase()).refusal.headline,
              "empty.png is empty.");
    // The upper-case extension shows that case is ignored. Both refusals come from the listing
    // entry alone, so no read reaches the host.
    m->preview(file("pic.PNG", 2000));
    EXPECT_EQ(std::get<FilesModel::PreviewRefused>(m->previewPhase()).refusal.explanation,
              "2 KB of binary data. Varnu previews text files only — open this one on the host.");
    EXPECT_TRUE(host.asked.filter("read").isEmpty());

    // The search for a NUL covers the first 8192 characters of this text. Index 8191 is the last
    // one inside, so that file is refused as binary; index 8192 is the first one outside, so the
    // next file is shown.
    QString nulAt8191(8191, u'a');
    nulAt8191 += QChar(0);
    host.files["/srv/app/nul"] = {100ms, text(nulAt8191)};
    QString nulAt8192(8192, u'a');
    nulAt8192 += QChar(0);
    host.files["/srv/app/late-nul"] = {100ms, text(nulAt8192)};
    // These 524288 characters fill the 512 KiB request exactly. The preview is marked truncated
    // even so, because a full reply can't be told from one cut at the limit.
    host.files["/srv/app/full"] = {100ms, text(QString(524288, u'x'))};
    FSFileResponse marked = text("abc");
    // The encoding mark is enough by itself and is matched whatever its case: the content is plain
    // text without a NUL.
    marked.encoding = "BINARY";
    host.files["/srv/app/marked"] = {100ms, marked};

    m->preview(file("nul"));
    clock.advance(100ms);
    EXPECT_TRUE(std::holds_alternative<FilesModel::PreviewRefused>(m->previewPhase()));
    m->preview(file("late-nul"));
    clock.advance(100ms);
    EXPECT_TRUE(std::holds_alternative<FilesPreview>(m->previewPhase()));
    m->preview(file("marked"));
    clock.advance(100ms);
    EXPECT_TRUE(std::holds_alternative<FilesModel::PreviewRefused>(m->previewPhase()));
    m->preview(file("full"));
    clock.advance(100ms);
    EXPECT_TRUE(std::get<FilesPreview>(m->previewPhase()).truncated);

    // A then B: only B shows, even though A answers last.
    host.files["/srv/app/a"] = {2s, text("A")};
    host.files["/srv/app/b"] = {100ms, text("B")};
    m->preview(file("a"));
    m->preview(file("b"));
    // Three seconds cover both replies, B at 100 ms and A at 2 s, so the stale answer really does
    // arrive before the check.
    clock.advance(3s);
    EXPECT_EQ(std::get<FilesPreview>(m->previewPhase()).text, "B");
}

// The host is asked for 512 KiB but may send far more; the preview keeps the cap and no
// more, cut at a character's edge, and says it is cut.
TEST_F(FilesModelTest, APreviewLargerThanTheCapIsCutToIt) {
    host.folder("/srv/app", {});
    const qsizetype cap = qsizetype(kFilePreviewMaxBytes);
    // U+0301 takes two bytes in UTF-8, so this text is 128 times the cap in bytes. A limit counted
    // in characters would keep twice as much as allowed.
    host.files["/srv/app/marks"] = {100ms, text(QString(cap * 64, QChar(0x0301)))};
    // One byte short of the cap, then a four-byte character that would cross it.
    host.files["/srv/app/emoji"] = {100ms,
                                    text(QString(cap - 1, u'a') + QStringLiteral("\U0001F600b"))};
    host.files["/srv/app/exact"] = {100ms, text(QString(cap, u'a'))};
    auto m = make();
    m->start(context);
    clock.advance(100ms);

    m->preview(file("marks"));
    clock.advance(100ms);
    // This reference points into the model's current phase. Read it before the next preview call,
    // which replaces that phase.
    const FilesPreview& marks = std::get<FilesPreview>(m->previewPhase());
    EXPECT_TRUE(marks.truncated);
    EXPECT_EQ(marks.bytes, cap);  // two bytes a mark
    EXPECT_EQ(marks.text.size(), cap / 2);

    m->preview(file("emoji"));
    clock.advance(100ms);
    const FilesPreview& emoji = std::get<FilesPreview>(m->previewPhase());
    EXPECT_TRUE(emoji.truncated);
    EXPECT_EQ(emoji.text, QString(cap - 1, u'a'));

    m->preview(file("exact"));
    clock.advance(100ms);
    EXPECT_EQ(std::get<FilesPreview>(m->previewPhase()).text.size(), cap);
}

// Names come from the host. One that is not a single file name is listed, but opening or
// selecting it asks the host for nothing and says why.
TEST_F(FilesModelTest, NamesThatAreNotFileNamesAreNeverOpenedOrJoined) {
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    host.folder("/srv/app", {file("../../etc", 0, true), file("a/b.txt"), file("/etc/passwd"),
                             file(nul), file("..", 0, true), file(".", 0, true), file("ok.txt")});
    host.files["/srv/app/ok.txt"] = {100ms, text("fine")};
    auto m = make();
    m->start(context);
    clock.advance(100ms);
    ASSERT_EQ(m->entries().size(), 7u);  // shown all the same
    const QHash<QString, QString> why = {
        {"../../etc", "Its name holds a slash"},   {"a/b.txt", "Its name holds a slash"},
        {"/etc/passwd", "Its name holds a slash"}, {nul, "Its name holds a NUL character"},
        {"..", "\"..\" names a folder"},           {".", "\".\" names a folder"},
    };
    // The snapshot already holds the first listing. Comparing the whole list afterwards catches
    // reads and listings alike.
    const QStringList asked = host.asked;
    for (const FSEntry& e : m->entries()) {
        if (e.name == u"ok.txt")
            continue;
        SCOPED_TRACE(e.name.toStdString());
        m->activate(e);
        // The pointer looks into the model's phase, so it is used before the selection and preview
        // calls below can change that phase.
        const auto* refused = std::get_if<FilesModel::PreviewRefused>(&m->previewPhase());
        ASSERT_NE(refused, nullptr);
        EXPECT_TRUE(refused->refusal.headline.endsWith(" can't be opened."));
        EXPECT_TRUE(refused->refusal.explanation.startsWith(why.value(e.name)))
            << refused->refusal.explanation.toStdString();
        EXPECT_TRUE(refused->refusal.explanation.contains("won't open it or build a path"));
        // The refusal carries the raw name, which shows that it was not joined to the folder's
        // path.
        EXPECT_EQ(refused->path, e.name);
        EXPECT_EQ(m->path(), "/srv/app");
        // Opening, selecting and previewing are separate ways in, and each must stop at the name
        // check.
        m->setSelection(e.name);
        m->selectionChanged();
        m->preview(e);
        EXPECT_TRUE(std::holds_alternative<FilesModel::PreviewRefused>(m->previewPhase()));
    }
    clock.advance(1s);
    EXPECT_EQ(host.asked, asked);

    // A valid name still opens after the run of refusals, so they leave nothing behind that blocks
    // the model.
    m->activate(file("ok.txt"));
    clock.advance(100ms);
    EXPECT_EQ(host.asked.last(), "read /srv/app/ok.txt");
}

// A 401 that outlived the client's renewal ends the preview at once instead of leaving it
// loading until the 45 s give-up names the wrong reason.
TEST_F(FilesModelTest, UnauthorisedPreviewEndsAtOnce) {
    host.folder("/srv/app", {});
    host.files["/srv/app/f"] = {100ms, APIError(401, "unauthenticated")};
    auto m = make();
    m->start(context);
    clock.advance(100ms);
    m->preview(file("f"));
    clock.advance(100ms);
    EXPECT_TRUE(std::holds_alternative<FilesModel::PreviewNone>(m->previewPhase()));
    // The 50 s step passes the 45 s limit. The phase must stay empty, so the give-up of the
    // finished request may no longer act.
    clock.advance(50s);
    EXPECT_TRUE(std::holds_alternative<FilesModel::PreviewNone>(m->previewPhase()));

    // With the reply due at 60 s, the 45 s limit comes first. Previews wait longer than listings,
    // which give up after 35 s.
    host.files["/srv/app/g"] = {60s, text("late")};
    m->preview(file("g"));
    clock.advance(45s);
    EXPECT_EQ(std::get<FilesModel::PreviewFailed>(m->previewPhase()).failure.headline,
              "devbox hasn't answered in 45 seconds.");
}

TEST_F(FilesModelTest, VisibleEntriesFilterAndSort) {
    FSEntry old = file("b10.txt", 5);
    old.mtime = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    FSEntry recent = file("B2.txt", 5);
    recent.mtime = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    host.folder("/srv/app",
                {old, recent, file("a.txt", 9), file("zdir", 0, true), file(".git", 0, true)});
    auto m = make();
    m->start(context);
    clock.advance(100ms);
    // The names are read afresh on each call, so one helper shows the effect of every later sort
    // or filter change.
    auto names = [&] {
        QStringList out;
        for (const FSEntry& e : m->visibleEntries())
            out << e.name;
        return out;
    };
    // By default the folder leads, the dot entry is hidden, and names compare without case and by
    // numeric value: B2 comes before b10 because 2 is less than 10.
    EXPECT_EQ(names(), (QStringList{"zdir", "a.txt", "B2.txt", "b10.txt"}));
    m->setSort(FilesSort::size);
    // Descending order applies to size, not to the tie-break: a.txt with 9 leads, then the two
    // files of 5 stay in ascending name order. The folder keeps its place on top.
    m->setSortAscending(false);
    EXPECT_EQ(names(), (QStringList{"zdir", "a.txt", "B2.txt", "b10.txt"}));
    // The order is still descending here, so 2024 comes before 2020, and the file without a time
    // goes last.
    m->setSort(FilesSort::modified);
    EXPECT_EQ(names(), (QStringList{"zdir", "B2.txt", "b10.txt", "a.txt"}));
    // The filter is trimmed and ignores case, so it looks for "b1". B2.txt has no such run of
    // characters and drops out.
    m->setFilter("  B1 ");
    EXPECT_EQ(names(), (QStringList{"b10.txt"}));
}

}  // namespace
}  // namespace varnu
