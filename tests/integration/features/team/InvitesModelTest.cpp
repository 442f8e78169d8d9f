// The invite-code model against the development control plane: the list, quota and counts,
// minting with and without an address, the note's limit, revoking, and a change of person.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "devserver/DemoState.h"
#include "devserver/TeamArea.h"
#include "features/team/InvitesModel.h"
#include "features/team/TeamCalls.h"
#include "support/SignedInFixture.h"

namespace varnu {
namespace {

using dev::DemoState;
using test::runTask;
using test::spinUntil;
using test::startTask;

// Runs a real InvitesModel against the development server and checks both what the model holds and
// which requests reached the server. Setup signs in, starts the services and builds the model from
// their API, their session model and the fixture's clock. A test then edits the person's stored
// codes on the server, or scripts, holds or fails the next answer, and runs a load, mint or
// revoke. Stored codes reach the model only through a load, so edits come before one.
class InvitesModelTest : public test::SignedInFixture {
protected:
    void SetUp() override {
        SignedInFixture::SetUp();
        bootServices();
        model = std::make_unique<InvitesModel>(InvitesCalls::live(services->api()),
                                               services->model(), clock);
    }
    void TearDown() override {
        // The model was built from the services' API and session model, so it goes before the base
        // fixture takes its own state down.
        model.reset();
        SignedInFixture::TearDown();
    }
    // Returns a reference into the server's own state, so a test can set the quota or the codes in
    // place, without a request.
    dev::TeamArea::InviteCodes& mine() {
        return dev::teamArea(*server).inviteCodes[DemoState::kDemoUserId];
    }
    QJsonObject lastMintBody() {
        // Searches from the newest request back, because a successful mint is followed by a reload
        // and its POST is then not the last entry. With no mint sent, the result is an empty
        // object.
        const auto requests = server->requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->method == "POST" && it->path == "me/beta-invites")
                return QJsonDocument::fromJson(it->body).object();
        return {};
    }
    qsizetype sent(const QString& line) { return server->log().count(line); }
    std::unique_ptr<InvitesModel> model;
};

TEST_F(InvitesModelTest, CountsComeFromTheServerElseFromTheList) {
    EXPECT_EQ(model->counts(), std::nullopt);
    BetaInvite b{"b", "C", {}, {}, {}, {}, {}, {}, {}, {}};
    // Changes the one shared invite and returns a copy, so the calls below don't disturb each
    // other. An empty optional means no status at all, which the model treats differently from "".
    auto with = [&](std::optional<QString> status) {
        b.id = "b" + QString::number(mine().invites.size());
        b.status = std::move(status);
        return b;
    };
    // Five issued, one redeemed, two pending: the code without a status counts as pending beside
    // the one that says so, while "revoked" and "" add to neither figure.
    mine().invites = {with("pending"), with({}), with("redeemed"), with("revoked"), with("")};
    runTask(model->load(false));
    // The devserver always sends stats; they win over the list.
    EXPECT_EQ(model->counts(), (InvitesModel::Counts{5, 1, 2}));
    EXPECT_TRUE(model->hasPendingInvite());

    // Without stats, the list is counted: "" counts only as issued.
    dev::Response bare = dev::Response::json(QJsonObject{
        {"quota", 0},
        {"invites",
         QJsonArray{with("pending").toJson(), with({}).toJson(), with("redeemed").toJson(),
                    with("revoked").toJson(), with("").toJson()}}});
    // The script replaces one answer only. The load after it has to be forced, since a plain one
    // sends nothing once the list is loaded.
    server->scriptNext("GET", "me/beta-invites", dev::Script{bare, 0, {}, {}});
    runTask(model->load(true));
    EXPECT_EQ(model->counts(), (InvitesModel::Counts{5, 1, 2}));
    // These stats disagree with their list on purpose: two codes, none pending, against three
    // issued and two pending. The counts follow the stats, but hasPendingInvite() looks at the
    // codes themselves and says no.
    dev::Response spent = dev::Response::json(
        QJsonObject{{"quota", 0},
                    {"invites", QJsonArray{with("redeemed").toJson(), with("revoked").toJson()}},
                    {"stats", QJsonObject{{"issued", 3}, {"redeemed", 1}, {"pending", 2}}}});
    server->scriptNext("GET", "me/beta-invites", dev::Script{spent, 0, {}, {}});
    runTask(model->load(true));
    EXPECT_EQ(model->counts(), (InvitesModel::Counts{3, 1, 2}));
    EXPECT_FALSE(model->hasPendingInvite());
}

TEST_F(InvitesModelTest, MintingSendsTheTrimmedDraftsAndSaysWhatBecameOfTheCode) {
    using Kind = InvitesModel::MintOutcome::Kind;
    runTask(model->load(false));
    model->setDraftEmail("  \n");
    // 123 characters with the spaces. Trimming comes before the cut to 120: cutting first would
    // keep the leading space and leave only 119 letters.
    model->setDraftNote(" " + QString(121, u'n') + " ");
    runTask(model->mint());
    // The whole body is compared, so this also shows that a blank address is left out rather than
    // sent as an empty string.
    EXPECT_EQ(lastMintBody(), (QJsonObject{{"note", QString(120, u'n')}}));
    ASSERT_TRUE(model->lastMint());
    EXPECT_EQ(model->lastMint()->kind, Kind::link);
    EXPECT_TRUE(model->draftNote().isEmpty());
    EXPECT_EQ(model->invites().value()->invites.size(), 1u);  // reloaded
    EXPECT_FALSE(model->refreshing());

    model->setDraftEmail(" sam@x.dev ");
    runTask(model->mint());
    // No note here, because the successful mint before it cleared that draft.
    EXPECT_EQ(lastMintBody(), (QJsonObject{{"email", "sam@x.dev"}}));
    EXPECT_EQ(model->lastMint()->kind, Kind::sent);
    EXPECT_EQ(model->lastMint()->email, "sam@x.dev");

    // The server still mints the code but reports that no mail went out, which turns the outcome
    // from sent into notSent.
    dev::teamArea(*server).inviteCodeMailed = false;
    model->setDraftEmail("kim@x.dev");
    runTask(model->mint());
    EXPECT_EQ(model->lastMint()->kind, Kind::notSent);

    // Refusals keep the drafts and say why.
    model->setDraftEmail("ada@varnu.dev");
    runTask(model->mint());
    EXPECT_EQ(model->mintError(),
              "That address already has a Varnu account — they can sign in "
              "without an invite.");
    EXPECT_FALSE(model->lastMint());
    // This address got its code in the second mint above, and that code is still pending.
    model->setDraftEmail("sam@x.dev");
    runTask(model->mint());
    EXPECT_EQ(model->mintError(),
              "That address already has a pending invite. Copy its link from "
              "the list below rather than spending another one.");
    EXPECT_EQ(model->draftEmail(), "sam@x.dev");
    mine().quota = 0;
    // With no address, the spent quota is the only reason left to refuse.
    model->setDraftEmail({});
    runTask(model->mint());
    EXPECT_TRUE(model->mintError()->startsWith("You're out of invites."));

    // One mint at a time.
    mine().quota = 5;
    server->holdNext("POST", "me/beta-invites");
    auto minting = startTask(model->mint());
    // Seven counts every mint so far: three that succeeded, three refused by the server and the
    // one now held. The next call must return without raising it.
    ASSERT_TRUE(spinUntil([&] { return sent("POST me/beta-invites") == 7; }));
    runTask(model->mint());
    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return minting->done; }));
    EXPECT_EQ(sent("POST me/beta-invites"), 7);
}

TEST_F(InvitesModelTest, RevokingGivesTheCodeBackAndClearsItsOutcome) {
    runTask(model->load(false));
    runTask(model->mint());
    // Copied now, because the next mint replaces the outcome it is read from.
    const QString shown = model->lastMint()->invite.id;
    runTask(model->mint());
    const QString other = model->lastMint()->invite.id;
    // Two mints have brought the quota down to 3; the revoke below brings it back to 4, seen
    // through the reloaded list.
    EXPECT_EQ(model->invites().value()->quota, 3);

    runTask(model->revoke(shown));
    EXPECT_TRUE(model->lastMint());  // another code's outcome stays
    EXPECT_EQ(model->invites().value()->quota, 4);
    runTask(model->revoke(shown));
    EXPECT_EQ(model->revokeError(),
              "That invite isn't pending any more — somebody has used it, or it was already "
              "revoked. Refresh to see where it stands.");
    // An id the server doesn't know gets a different sentence from a code that is known but no
    // longer pending.
    runTask(model->revoke("bi_gone"));
    EXPECT_EQ(model->revokeError(), "That invite is already gone. Refresh the list.");
    // A revoke that succeeds also clears the error left by the two refused ones.
    runTask(model->revoke(other));
    EXPECT_FALSE(model->revokeError());
    EXPECT_FALSE(model->lastMint());
}

TEST_F(InvitesModelTest, AnotherPersonsListDraftsAndOutcomeAreDroppedBeforeLoading) {
    runTask(model->load(false));
    model->setDraftNote("for Sam");
    runTask(model->mint());
    model->setDraftEmail("half typed");
    // Taken after the mint, whose own reload is already in this count. The failed reload below
    // makes it one more, and the other person's load two more.
    const qsizetype loads = sent("GET me/beta-invites");
    runTask(model->load(false));
    EXPECT_EQ(sent("GET me/beta-invites"), loads);  // the same person: nothing sent

    // A failed reload keeps the list.
    server->failNext("GET", "me/beta-invites", 503, "");
    runTask(model->load(true));
    EXPECT_TRUE(model->invites().isLoaded());
    EXPECT_TRUE(model->refreshError());

    test::runTask(services->api().logIn("ada@varnu.dev", DemoState::kDemoPassword));
    // Logging in alone is not enough for this test: the session model is reloaded so that it names
    // the new person before the invites model is asked to load.
    runTask(services->model().reload());
    server->holdNext("GET", "me/beta-invites");
    // A plain load goes out this time although a list was loaded, since that list belongs to
    // someone else. The answer is held so that the checks see the state before it arrives: a first
    // load, not a refresh over old rows.
    auto loading = startTask(model->load(false));
    ASSERT_TRUE(spinUntil([&] { return sent("GET me/beta-invites") == loads + 2; }));
    EXPECT_TRUE(model->invites().isLoading());
    EXPECT_FALSE(model->lastMint());
    EXPECT_TRUE(model->draftEmail().isEmpty());
    EXPECT_FALSE(model->refreshing());
    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return loading->done; }));
    EXPECT_TRUE(model->invites().value()->invites.empty());
}

TEST_F(InvitesModelTest, AModelDestroyedWhileAMintIsOutTakesNoLateAnswer) {
    runTask(model->load(false));
    server->holdNext("POST", "me/beta-invites");
    auto minting = startTask(model->mint());
    ASSERT_TRUE(spinUntil([&] { return sent("POST me/beta-invites") == 1; }));
    // The mint is still waiting for its answer here. Once released it must run to its end without
    // an error and without using the destroyed model.
    model.reset();
    server->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return minting->done; }));
    EXPECT_FALSE(minting->error);
}

}  // namespace
}  // namespace varnu
