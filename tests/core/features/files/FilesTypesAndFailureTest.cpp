/*
 * These tests cover the value types behind file browsing and the words shown when a request fails.
 * The first checks path handling, preview counts, identity lines and refusals decided from a
 * listing entry. The second passes exceptions through FilesFailure::describe, which combines the
 * error with the host label, identity, route and path to choose a headline, tone, retry flag and
 * offer of the host route. Error codes are mostly what separates the cases, since several share
 * one status.
 */
#include <gtest/gtest.h>

#include "features/files/FilesFailure.h"
#include "features/files/FilesTypes.h"
#include "wire/APIError.h"

namespace varnu {
namespace {

TEST(FilesTypesTest, PathsCrumbsAndPreviewCounts) {
    // Doubled and trailing slashes vanish from the crumbs, and each crumb carries the full path up
    // to itself. A relative path is not split: it stays a single crumb.
    EXPECT_EQ(FilesPath::crumbs("/srv//app/"),
              (std::vector<FilesCrumb>{{"/", "/"}, {"srv", "/srv"}, {"app", "/srv/app"}}));
    EXPECT_EQ(FilesPath::crumbs("src/app"), (std::vector<FilesCrumb>{{"src/app", "src/app"}}));
    EXPECT_TRUE(FilesPath::crumbs("").empty());
    EXPECT_EQ(FilesPath::parent("/srv/app/"), "/srv");
    EXPECT_EQ(FilesPath::parent("/srv"), "/");
    EXPECT_FALSE(FilesPath::parent("name"));
    // Containment goes by whole path components: /srv/apple begins with the same letters as
    // /srv/app but lies beside it. An empty root contains nothing.
    EXPECT_FALSE(FilesPath::isInside("/srv/apple", "/srv/app"));
    EXPECT_TRUE(FilesPath::isInside("/srv/app/x", "/srv/app/"));
    EXPECT_TRUE(FilesPath::isInside("/etc", "/"));
    EXPECT_FALSE(FilesPath::isInside("/x", ""));
    EXPECT_EQ(FilesPath::join("/", "etc"), "/etc");
    EXPECT_EQ(FilesPath::join("", "n"), "n");

    // A final break adds no line here, so "a\n" counts 1. FilesTextLines differs: it also lists
    // the empty line after that break.
    const std::pair<QString, qint64> lines[] = {
        {"", 0}, {"a", 1}, {"a\n", 1}, {"\n\n", 2}, {"a\r\nb\r\n", 2}};
    for (const auto& [text, count] : lines)
        EXPECT_EQ(FilesPreview::make("p", "n", text, {}, false, {}).lineCount, count);
    // The middle dot is one character but two bytes in UTF-8, which shows that bytes holds the
    // encoded size.
    EXPECT_EQ(FilesPreview::make("p", "n", "\u00b7", {}, false, {}).bytes, 2);

    EXPECT_EQ(FilesIdentity::mapped("root", 0).statusLine(), "reading as root (uid 0)");
    EXPECT_EQ(FilesIdentity::notApproved("dev", "pending").statusLine(),
              "dev \u00b7 mapping pending");
    EXPECT_EQ(filesSortFrom("size"), FilesSort::size);
    EXPECT_FALSE(filesSortFrom("Size"));

    // The default size of 5 keeps the empty-file rule out of the way, so the name alone decides
    // unless a test passes 0.
    auto refusal = [](QString name, qint64 size = 5) {
        FSEntry e;
        e.name = std::move(name);
        e.size = size;
        return FilesRefusal::before(e);
    };
    // None of these names has a usable extension: no dot, a leading dot, or nothing after the dot.
    // They pass this early check, and the content can still be refused once it is read.
    EXPECT_FALSE(refusal("Makefile"));
    EXPECT_FALSE(refusal(".bashrc"));
    EXPECT_FALSE(refusal("trailing."));
    EXPECT_TRUE(refusal("PHOTO.PNG"));
    EXPECT_TRUE(refusal("backup.tar.gz"));
    EXPECT_EQ(refusal("notes.png", 0)->headline, "notes.png is empty.");
    // With no size known, the sentence starts straight at "binary data" instead of showing a zero.
    EXPECT_EQ(FilesRefusal::binary("app.bin", std::nullopt).explanation,
              "binary data. Varnu previews text files only — open this one on the host.");
}

TEST(FilesFailureTest, EveryCodeGetsItsWords) {
    using Tone = FilesFailure::Tone;
    const FilesIdentity mapped = FilesIdentity::mapped("dev", 1000);
    // The error is wrapped in an exception_ptr, the form describe takes. The defaults give a
    // mapped user on the project route, so a test names just what it varies.
    auto describe = [&](APIError e, FilesRoute route = FilesRoute::project,
                        QString path = "/srv/data",
                        FilesIdentity who = FilesIdentity::mapped("dev", 1000)) {
        return FilesFailure::describe(std::make_exception_ptr(e), "devbox", who, route, path);
    };
    struct Case {
        APIError error;
        QString headline;
        Tone tone;
        bool retry;
        bool hostRoute;
    };
    APIError limited(429, "rate_limited");
    limited.retryAfter = 30;
    // Two 404 cases differ only by code: "Not Found" means the service lacks the feature, while
    // "not_found" means the file is missing and may be retried. Most headlines shorten /srv/data
    // to data, but path_not_allowed shows it in full. For fs_failed the message counts too:
    // "Operation Not Permitted", whatever its case, becomes a permission failure without retry. A
    // code with no wording of its own, such as the 409, gets the general sentence.
    const Case cases[] = {
        {APIError(0, "x"), "Can't reach Varnu.", Tone::unanswered, true, false},
        {APIError(404, "Not Found"), "This control plane can't read files yet.", Tone::refused,
         false, false},
        {APIError(404, "not_found"), "data isn't there.", Tone::refused, true, false},
        {APIError(200, "decode_failed"), "Varnu couldn't read devbox's answer.", Tone::unanswered,
         true, false},
        {APIError(401, "unauthenticated"), "Your session ended.", Tone::refused, false, false},
        {limited, "Too many requests.", Tone::unanswered, true, false},
        {APIError(403, "forbidden_role"), "You can't read files on devbox.", Tone::refused, false,
         false},
        {APIError(403, "account_suspended"), "This organisation is suspended.", Tone::waitingOnYou,
         false, false},
        {APIError(403, "no_agent_user"), "You're not approved on devbox yet.", Tone::waitingOnYou,
         false, false},
        {APIError(503, "agent_not_connected"), "devbox isn't connected right now.",
         Tone::unanswered, true, false},
        {APIError(504, "fs_timeout"), "devbox didn't answer.", Tone::unanswered, true, true},
        {APIError(403, "path_not_allowed"), "/srv/data isn't inside a registered project.",
         Tone::refused, false, true},
        {APIError(400, "traversal_forbidden"), "devbox wouldn't accept that path.", Tone::refused,
         false, false},
        {APIError(500, "fs_failed", "boom"), "devbox refused to read data.", Tone::refused, true,
         false},
        {APIError(500, "fs_failed", "Operation Not Permitted"), "Permission denied on data.",
         Tone::refused, false, false},
        {APIError(409, "confirmation_required"), "devbox couldn't list data.", Tone::refused, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.code.toStdString());
        const FilesFailure f = describe(c.error);
        EXPECT_EQ(f.headline, c.headline);
        EXPECT_EQ(f.tone, c.tone);
        EXPECT_EQ(f.retryable, c.retry);
        EXPECT_EQ(f.offersHostRoute, c.hostRoute);
    }
    // The 30 comes from retryAfter and is placed in the middle of the advice.
    EXPECT_EQ(
        describe(limited).action,
        "Varnu is asking devbox faster than it will answer. Wait 30s. Try again in a moment.");
    // The same timeout on the host route makes no such offer, as that route is already in use.
    EXPECT_FALSE(describe(APIError(504, "fs_timeout"), FilesRoute::host).offersHostRoute);
    // An unknown code is kept in detail, so it can still be reported.
    EXPECT_EQ(describe(APIError(418, "newer_code")).detail, "newer_code");

    APIError eacces(500, "fs_failed", "x");
    // The agent's own code marks this as a permission problem even though the message says nothing
    // useful. With an unmapped identity the tone becomes waitingOnYou instead of refused.
    eacces.agentCode = "EACCES";
    EXPECT_EQ(describe(eacces, FilesRoute::project, "/srv/app/", FilesIdentity::unmapped()).tone,
              Tone::waitingOnYou);
    APIError guided(500, "fs_failed");
    guided.body = WireErrorBody{};
    // Guidance made of blanks is treated as absent, so the usual headline stands. Real text
    // replaces the suggested action word for word.
    guided.body->guidance = "  ";
    EXPECT_EQ(describe(guided).headline, "devbox refused to read data.");
    guided.body->guidance = "Run chmod.";
    EXPECT_EQ(describe(guided).action, "Run chmod.");

    // Giving up is a separate exception type, not an APIError. Its seconds go into the headline,
    // and there is no code to put in detail.
    const FilesFailure gaveUp = FilesFailure::describe(
        std::make_exception_ptr(FilesGaveUpWaiting{35}), "devbox", mapped, FilesRoute::host, "/");
    EXPECT_EQ(gaveUp.headline, "devbox hasn't answered in 35 seconds.");
    EXPECT_FALSE(gaveUp.detail);
}

}  // namespace
}  // namespace varnu
