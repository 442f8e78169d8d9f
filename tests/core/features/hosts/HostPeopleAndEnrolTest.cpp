// Who may do what with a host's people, and the enrolment sheet's device-code door and
// token texts.
#include <gtest/gtest.h>

#include "features/hosts/DeviceCodeDoor.h"
#include "features/hosts/EnrolTexts.h"
#include "features/hosts/HostPageTexts.h"
#include "features/hosts/PeopleRights.h"

namespace varnu {
namespace {

// Checks who may manage a host's people and which buttons a mapping status offers, then the
// enrolment sheet's device code, its token texts and the host page's wording. The device code
// follows a fixed path: setTyped fills the field, beginLookUp hands out the code to send, lookedUp
// brings the answer back together with that code, and codeToApprove gives it up only while the
// field still holds it. The tables treat an unset optional as a case of its own, since it often
// leads to a different result than false does.
TEST(PeopleRightsTest, TheRightsTable) {
    using A = PeopleRights::Access;
    // Only an explicit false takes rights away: with both values unset the result is manage. A
    // false own is judged first, so being an administrator doesn't help in another organisation.
    // Someone who isn't an administrator keeps the reload, failure and empty states and loses just
    // the buttons and invites.
    const struct {
        std::optional<bool> own, admin;
        bool reload, failure, empty, buttons, invites;
        A access;
    } cases[] = {
        {false, true, false, false, false, false, false, A::otherOrganisation},
        {false, std::nullopt, false, false, false, false, false, A::otherOrganisation},
        {true, false, true, true, true, false, false, A::notAdministrator},
        {std::nullopt, false, true, true, true, false, false, A::notAdministrator},
        {true, true, true, true, true, true, true, A::manage},
        {std::nullopt, std::nullopt, true, true, true, true, true, A::manage},
    };
    for (const auto& c : cases) {
        const PeopleRights r = PeopleRights::of(c.own, c.admin);
        // The expected value is filled by position, so the order of these fields has to follow the
        // declaration of PeopleRights.
        EXPECT_EQ(r, (PeopleRights{c.reload, c.failure, c.empty, c.buttons, c.invites, c.access}))
            << c.own.value_or(-1) << " " << c.admin.value_or(-1);
    }
}

TEST(PeopleRightsTest, ButtonsAndLabelsByStatus) {
    using O = PeopleRights::Op;
    EXPECT_EQ(PeopleRights::buttons("pending"), (QList<O>{O::approve, O::deny}));
    EXPECT_EQ(PeopleRights::buttons("active"), (QList<O>{O::suspend, O::remove}));
    EXPECT_EQ(PeopleRights::buttons("disabled"), (QList<O>{O::restore, O::remove}));
    // A status the table doesn't know can still be removed, but offers neither approval nor
    // suspension.
    EXPECT_EQ(PeopleRights::buttons("unknown"), QList<O>{O::remove});
    EXPECT_EQ(PeopleRights::buttons("frozen"), QList<O>{O::remove});
    EXPECT_EQ(PeopleRights::statusLabel("pending"), "waiting for approval");
    EXPECT_EQ(PeopleRights::statusLabel("disabled"), "suspended");
    // Without a label of its own, the status is shown as it is.
    EXPECT_EQ(PeopleRights::statusLabel("frozen"), "frozen");

    EXPECT_EQ(HostPageTexts::peopleIntro(0).tone, HostsTone::quiet);
    EXPECT_TRUE(HostPageTexts::peopleIntro(1).text.startsWith("One person is held here"));
    EXPECT_TRUE(HostPageTexts::peopleIntro(3).text.startsWith("3 people are held here"));
}

// The expiry lies ten minutes ahead, so the answer stays current while a test runs.
DeviceCodePeekResponse peek(const QString& hostname) {
    DeviceCodePeekResponse p;
    p.hostname = hostname;
    p.expiresAt = QDateTime::currentDateTimeUtc().addSecs(600);
    return p;
}

TEST(DeviceCodeDoorTest, ApproveSendsTheCodeThatWasLookedUp) {
    DeviceCodeDoor door;
    door.setTyped(QStringLiteral("  abcd-1234\t"));
    // The caller keeps the returned code and passes it back with the answer, because the field may
    // have changed by then.
    const QString sent = door.beginLookUp();
    EXPECT_EQ(sent, "abcd-1234");  // trimmed, case and dash as typed
    door.lookedUp(sent, peek("kitchen"));
    EXPECT_EQ(door.codeToApprove(), "abcd-1234");

    // Spaces around the same code keep the look-up.
    door.setTyped(QStringLiteral("abcd-1234 "));
    // Codes are compared after trimming, so the trailing space isn't an edit that would force a
    // new look-up.
    EXPECT_EQ(door.codeToApprove(), "abcd-1234");

    // Another code drops the machine the Approve button named.
    door.setTyped(QStringLiteral("zzzz-9999"));
    EXPECT_FALSE(door.peeked());
    EXPECT_FALSE(door.codeToApprove());

    // An answer for a code the field no longer holds is dropped too.
    const QString first = door.beginLookUp();
    // Typing between the request and its answer is the race tested here: the answer belongs to
    // zzzz-9999 while the field says other, so garage must not become the machine to approve.
    door.setTyped(QStringLiteral("other"));
    door.lookedUp(first, peek("garage"));
    EXPECT_FALSE(door.peeked());
}

TEST(DeviceCodeDoorTest, OutcomesAndFailures) {
    // A true joined selects the texts about a person, and pending then chooses between waiting and
    // done, unset counting as not pending. Otherwise the machine sentence is used and the rest is
    // ignored: the row with pending true and ada reads the same as the one with neither. A missing
    // user name only drops the "as ada" part.
    const struct {
        std::optional<bool> joined, pending;
        std::optional<QString> unix;
        QString text;
        HostsTone tone;
    } cases[] = {
        {true, true, "ada",
         "Their identity is recorded as ada — but they can't run anything yet. An owner or admin "
         "has to approve them under People on that machine.",
         HostsTone::waiting},
        {true, true, std::nullopt,
         "Their identity is recorded — but they can't run anything yet. An owner or admin has to "
         "approve them under People on that machine.",
         HostsTone::waiting},
        {true, false, "ada",
         "They were already approved on that machine as ada, so nothing changed. Re-running "
         "join never removes an approval.",
         HostsTone::done},
        {true, std::nullopt, std::nullopt,
         "They were already approved on that machine, so nothing changed. Re-running join never "
         "removes an approval.",
         HostsTone::done},
        {std::nullopt, true, "ada",
         "Machine enrolled. It appears in the list once the agent "
         "connects.",
         HostsTone::done},
        {false, std::nullopt, std::nullopt,
         "Machine enrolled. It appears in the list once the agent connects.", HostsTone::done},
    };
    for (const auto& c : cases) {
        ApproveDeviceResponse a;
        a.joined = c.joined;
        a.pendingApproval = c.pending;
        a.unixUsername = c.unix;
        const HostFacts::Line line = DeviceCodeDoor::outcome(a);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.tone, c.tone);
    }

    // The same 404 reads differently by step. During the look-up it means the code can't be used,
    // while during the approval it keeps the general failure text.
    const APIError notFound(404, QStringLiteral("not_found"));
    const APIError unauthorised(401, QStringLiteral("unauthorized"));
    EXPECT_EQ(DeviceCodeDoor::lookUpFailure(HostsFailure::api(notFound)),
              "That code isn't usable. It may be mistyped, already used, or past its expiry — ask "
              "for a fresh one.");
    EXPECT_EQ(DeviceCodeDoor::approvalFailure(HostsFailure::api(notFound)),
              HostsFailure::api(notFound).text());
    // A 401 yields no sentence from any of these three functions, so a caller has to handle an
    // empty result as well as a text.
    EXPECT_FALSE(DeviceCodeDoor::lookUpFailure(HostsFailure::api(unauthorised)));
    EXPECT_FALSE(DeviceCodeDoor::approvalFailure(HostsFailure::api(unauthorised)));
    EXPECT_FALSE(EnrolTexts::failure(HostsFailure::api(unauthorised)));
    EXPECT_EQ(EnrolTexts::failure(HostsFailure::timedOut()), HostsFailure::timedOut().text());
}

TEST(EnrolTextsTest, TheInstallHintKeepsTheServersCommandInsideOneCodeSpan) {
    // The command carries a backtick, a link, bold marks and an autolink, each of which would
    // change the output if the hint were parsed as markup after the command was inserted.
    const QString hostile = QStringLiteral(
        "varnu-agent join `x` [click](https://evil.example) **now** <https://evil.example>");
    const QList<ProseRun> runs = EnrolTexts::installHint(hostile);
    // Exactly three runs: a command split at its backtick would give more.
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].text, "Already installed there? Run ");
    EXPECT_TRUE(runs[1].code);
    EXPECT_EQ(runs[1].text, "sudo " + hostile);
    EXPECT_EQ(runs[2].text, " instead.");
    // The surrounding sentence is checked as well, so no link or bold text can come from any part
    // of the hint.
    for (const ProseRun& run : runs) {
        EXPECT_TRUE(run.link.isEmpty());
        EXPECT_FALSE(run.strong);
    }
}

TEST(EnrolTextsTest, DoorsAndCommandLines) {
    using D = EnrolTexts::Door;
    // The person door appears only when the flag is true, and it goes between the other two, so
    // code stays last.
    EXPECT_EQ(EnrolTexts::doors(false), (QList<D>{D::machine, D::code}));
    EXPECT_EQ(EnrolTexts::doors(true), (QList<D>{D::machine, D::person, D::code}));

    AgentTokenResponse t;
    t.token = "tok";
    t.command = "varnu-agent join tok";
    // The install line was asked for, but the answer has none, so the join command takes its
    // place.
    EXPECT_EQ(EnrolTexts::commandLine(t, true), "varnu-agent join tok");
    EXPECT_FALSE(EnrolTexts::showsInstallLine(t, true));
    t.installCommand = "curl https://get.varnu.dev | sh -s tok";
    EXPECT_EQ(EnrolTexts::commandLine(t, true), *t.installCommand);
    EXPECT_TRUE(EnrolTexts::showsInstallLine(t, true));
    // The install command is set by now, yet a false flag still selects the plain join command.
    EXPECT_EQ(EnrolTexts::commandLine(t, false), "varnu-agent join tok");
}

TEST(HostPageTextsTest, UpdateButtonByBuildState) {
    using K = HostFacts::BuildState::Kind;
    // The state is the kind, the agent's build and the build to reach. Ink marks the states where
    // an update is called for, outdated and unsupported. A missing target changes the sentence to
    // one without a number, and a running upgrade replaces the help whatever the state says: the
    // last row has the same state as the second but a different text.
    const struct {
        HostFacts::BuildState state;
        bool upgrading;
        bool ink;
        QString help;
    } cases[] = {
        {{K::current, 412, {}},
         false,
         false,
         "This agent is already on build 412. Updating restarts it and ends every session on it."},
        {{K::outdated, 409, 412}, false, true, "Build 412 is available."},
        {{K::outdated, 409, {}}, false, true, "A newer build is available."},
        {{K::unsupported, 90, 100},
         false,
         true,
         "Nothing runs on this machine until it is on build 100 or newer."},
        {{K::unsupported, 90, {}},
         false,
         true,
         "Nothing runs on this machine until the agent is updated."},
        {{K::unknown, 0, {}},
         false,
         false,
         "Varnu can't tell which build this agent is on. Updating restarts it and ends every "
         "session on it."},
        {{K::outdated, 409, 412},
         true,
         true,
         "The agent is downloading the update and restarting. This can take a couple of "
         "minutes."},
    };
    for (const auto& c : cases) {
        const HostPageTexts::UpdateButton b = HostPageTexts::updateButton(c.state, c.upgrading);
        EXPECT_EQ(b.ink, c.ink) << c.help.toStdString();
        EXPECT_EQ(b.help, c.help);
        EXPECT_EQ(b.title, c.upgrading ? "Updating…" : "Update agent");
        // The button is disabled only while an upgrade runs; an agent that is already current can
        // still be updated.
        EXPECT_EQ(b.enabled, !c.upgrading);
    }
    // A positive skew gets an explicit plus sign, and zero gets no sign.
    EXPECT_EQ(HostPageTexts::clockSkew(15), "clock +15 ms");
    EXPECT_EQ(HostPageTexts::clockSkew(-15), "clock -15 ms");
    EXPECT_EQ(HostPageTexts::clockSkew(0), "clock 0 ms");
    // No workspaces means no pair at all, not a line that counts zero.
    EXPECT_FALSE(HostPageTexts::workspacesHere(0, 0));
    EXPECT_EQ(HostPageTexts::workspacesHere(1, 1),
              (HostPageTexts::Pair{"1 workspace here", "1 of them is still running."}));
    EXPECT_EQ(HostPageTexts::workspacesHere(4, 0),
              (HostPageTexts::Pair{"4 workspaces here", "None of them is running."}));
    EXPECT_EQ(HostPageTexts::shortId("abcdefghij"), "abcdefgh");
    // An id shorter than eight characters is returned whole.
    EXPECT_EQ(HostPageTexts::shortId("abc"), "abc");
}

}  // namespace
}  // namespace varnu
