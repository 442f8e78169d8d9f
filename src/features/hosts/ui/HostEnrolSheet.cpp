/*
 * Builds the sheet's three doors and runs their requests. refresh() discards the open door's
 * widgets and builds them again from the members, so a changed token, failure or door shows once
 * refresh() has run. Clicks start detached coroutines that clear the failure, ask the model and,
 * once resumed, check that the sheet still exists before they store the answer and refresh.
 * Remaining times are worked out against m_now, not the clock directly; tick() moves it on, and so
 * do the replies that bring a deadline.
 */
#include "features/hosts/ui/HostEnrolSheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/ProseView.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "design/ui/VarnuSegment.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/HostsTime.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsCopyButton.h"
#include "features/hosts/ui/HostsKeyValue.h"
#include "features/hosts/ui/HostsMonoWell.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/hosts/ui/HostsText.h"
#include "platform/Cancellation.h"
#include "platform/Clock.h"
#include "state/NavigationData.h"

namespace varnu {

namespace {
constexpr int kCodeWidth = 200;

using HostsText::label;
using HostsText::mono;
}  // namespace

HostEnrolSheet::HostEnrolSheet(HostsModel& model, Clock& clock, std::optional<AgentHost> host,
                               bool startOnJoin, std::function<void()> close, QWidget* parent)
    : QWidget(parent),
      m_model(&model),
      m_clock(clock),
      m_host(std::move(host)),
      m_close(std::move(close)),
      m_now(clock.now()) {
    setObjectName(QStringLiteral("hostEnrolSheet"));
    setAccessibleName(QStringLiteral("Add to Varnu"));
    setFixedWidth(kWidth);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(Spacing::section, Spacing::section, Spacing::section, Spacing::section);
    l->setSpacing(Spacing::l);
    l->addWidget(HostsText::semibold(QStringLiteral("Add to Varnu"), TypeScale::title, Role::Text));

    // Which doors are offered depends on whether a host was passed in, and the option value is the
    // door's number, which the activated handler turns back into a Door.
    QList<VarnuSegment::Option> options;
    for (EnrolTexts::Door d : EnrolTexts::doors(m_host.has_value()))
        options << VarnuSegment::Option(int(d), EnrolTexts::title(d));
    // Has to run before the picker is built, since the picker takes m_door as its first selection.
    // Without a host the wish to start on the join door is ignored and the machine door stays
    // open.
    if (startOnJoin && m_host)
        m_door = EnrolTexts::Door::person;
    m_picker = new VarnuSegment(options, int(m_door), {}, this);
    m_picker->setObjectName(QStringLiteral("hostEnrolDoors"));
    m_picker->setAccessibleName(QStringLiteral("What to add"));
    connect(m_picker, &VarnuSegment::activated, this,
            [this](const QVariant& v) { setDoor(EnrolTexts::Door(v.toInt())); });
    l->addWidget(m_picker, 0, Qt::AlignLeft);

    // One field serves the sheet's whole life. It starts hidden as a child of the sheet, and
    // codeDoorView() borrows it whenever the code door is built.
    m_codeField = new VarnuField(this);
    m_codeField->setObjectName(QStringLiteral("hostEnrolCode"));
    m_codeField->setPlaceholder(QStringLiteral("ABCD-1234"));
    m_codeField->setFieldName(QStringLiteral("Device code"));
    m_codeField->setFixedWidth(kCodeWidth);
    m_codeField->hide();
    // Typing can make m_code drop the machine it had looked up. Just that change needs a rebuild,
    // because the machine's rows have to go; any other keystroke merely updates the "Look up"
    // button, so the door is not rebuilt under the typist.
    connect(m_codeField, &VarnuField::textEdited, this, [this](const QString& text) {
        const bool hadMachine = m_code.peeked().has_value();
        m_code.setTyped(text);
        if (hadMachine != m_code.peeked().has_value())
            refresh();
        else if (auto* lookUp =
                     m_content->findChild<HostsButton*>(QStringLiteral("hostEnrolLookUp")))
            lookUp->setEnabled(m_code.canLookUp());
    });

    m_content = new QWidget(this);
    m_contentLayout = BareBox::columnOf(m_content, Spacing::l);
    l->addWidget(m_content);

    // The "Done" row sits outside m_content, so rebuilding a door does not touch it.
    auto* doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    auto* done = new HostsButton(QStringLiteral("Done"), HostsButton::Kind::quiet, this);
    done->setObjectName(QStringLiteral("hostEnrolDone"));
    connect(done, &QAbstractButton::clicked, this, [this] { m_close(); });
    doneRow->addWidget(done);
    l->addLayout(doneRow);

    // The store changes on every poll; the doors are rebuilt only when what they show of it
    // did, so a copy button keeps its "Copied" and the focus stays put.
    connect(&model, &HostsModel::changed, this, [this] {
        if (storeView() != m_storeView)
            refresh();
    });
    // Comes after the field, the content widget and its layout exist, since refresh() uses all
    // three. It also fills m_storeView, which the handler above compares against.
    refresh();
    // Runs on its own until the sheet is gone; nothing waits for it.
    detach(clockLoop(), "enrolment sheet clock");
}

HostEnrolSheet::~HostEnrolSheet() = default;

// Choosing the open door again does nothing. The new door is stored before the picker is moved, so
// if the picker answered with another activated signal, it would end at the first check.
void HostEnrolSheet::setDoor(EnrolTexts::Door door) {
    if (door == m_door)
        return;
    m_door = door;
    m_picker->setSelection(int(door));
    refresh();
}

// The sheet's own copy of the host only supplies the id. The current entry is looked up each time,
// so a renamed host shows its new name and a removed one comes back as nullopt. A store that has
// been destroyed gives nullopt too, as m_model is a QPointer.
std::optional<AgentHost> HostEnrolSheet::listedHost() const {
    if (!m_host || !m_model)
        return std::nullopt;
    return m_model->host(m_host->id);
}

// Packs what the doors read from the store into one string for comparison: four busy flags, the
// organisation's ownership, then the host's ownership and name if it is listed. With a device
// look-up running and ownership known to be true, it starts "01001". A door that comes to show
// something else from the store must add it here, or it will not follow changes to it.
QString HostEnrolSheet::storeView() const {
    if (!m_model)
        return {};
    const std::optional<AgentHost> host = listedHost();
    const QString hostId = m_host ? m_host->id : QString();
    // Three states, so that an unknown answer ('-') differs from a plain no ('0') and learning the
    // answer counts as a change.
    auto flag = [](std::optional<bool> v) { return QLatin1Char(v ? (*v ? '1' : '0') : '-'); };
    QString view;
    for (HostsTask::Kind kind : {HostsTask::Kind::enrollToken, HostsTask::Kind::devicePeek,
                                 HostsTask::Kind::deviceApprove})
        view += flag(m_model->isBusy({kind, {}, {}}));
    // A join token is asked for per host, so its busy flag is looked up with the host's id, just
    // as personDoor() does.
    view += flag(m_model->isBusy({HostsTask::Kind::joinToken, hostId, {}}));
    view += flag(m_model->isOwner());
    if (host) {
        view += flag(host->isOwner);
        view += hostDisplayName(*host);
    }
    return view;
}

void HostEnrolSheet::refresh() {
    // Taken first, so that the next change in the store is compared with the state these widgets
    // are built from.
    m_storeView = storeView();
    // Keep the focused control's place across the rebuild.
    QString focusName;
    int cursor = -1;
    // The code field is tested first because on the code door it also lies inside m_content. It
    // survives the rebuild, so its cursor position is noted; other controls are replaced, and all
    // that can be carried over is their object name.
    if (QWidget* f = QApplication::focusWidget(); f && m_codeField->isAncestorOf(f)) {
        cursor = m_codeField->lineEdit()->cursorPosition();
    } else if (f && m_content->isAncestorOf(f)) {
        QWidget* t = f;
        // The focus may sit on an unnamed inner widget, so climb to the nearest ancestor that has
        // a name. Reaching m_content means there is nothing to remember.
        while (t && t != m_content && t->objectName().isEmpty())
            t = t->parentWidget();
        if (t && t != m_content)
            focusName = t->objectName();
    }
    // Take the field back from the old door before that door is deleted. A widget deletes its
    // children, so the field would go with it and m_codeField would dangle.
    m_codeField->hide();
    m_codeField->setParent(this);
    // These entries belong to labels that are about to go; the door builders add new ones.
    m_countdowns.clear();
    while (QLayoutItem* item = m_contentLayout->takeAt(0)) {
        // Deleted later rather than at once, because a refresh often starts inside the click
        // handler of a button in this very door. Deleting the layout item does not delete its
        // widget, so both need their own call.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    switch (m_door) {
        case EnrolTexts::Door::machine:
            m_contentLayout->addWidget(machineDoor());
            break;
        case EnrolTexts::Door::person:
            m_contentLayout->addWidget(personDoor());
            break;
        case EnrolTexts::Door::code:
            m_contentLayout->addWidget(codeDoorView());
            break;
    }
    // Shown below whichever door is open. It stays until the next request resets it.
    if (m_failure) {
        auto* rule = new HostsRule(*m_failure, HostsTone::failed);
        rule->setObjectName(QStringLiteral("hostEnrolFailure"));
        m_contentLayout->addWidget(rule);
    }
    if (cursor >= 0 && m_codeField->isVisible()) {
        m_codeField->focusField();
        m_codeField->lineEdit()->setCursorPosition(cursor);
    } else if (!focusName.isEmpty()) {
        if (QWidget* w = m_content->findChild<QWidget*>(focusName))
            w->setFocus(Qt::OtherFocusReason);
    }
}

// The token lives in m_enrolToken, not in the widgets, so it is still there after a switch to
// another door and back.
QWidget* HostEnrolSheet::machineDoor() {
    QWidget* door = BareBox::column(Spacing::m);
    door->setObjectName(QStringLiteral("hostEnrolMachineDoor"));
    door->layout()->addWidget(new ProseView(
        QStringLiteral("Run this on the machine you want to add. One command: it installs the "
                       "agent, registers the machine with this organisation and starts the "
                       "always-on service."),
        TypeScale::footnote, Role::TextMid));
    const bool busy = m_model && m_model->isBusy({HostsTask::Kind::enrollToken, {}, {}});
    door->layout()->addWidget(tokenBlock(
        m_enrolToken, QStringLiteral("Create enrolment token"), busy, true,
        [this] { detach(mintEnrolment(), "enrolment token"); }, QStringLiteral("hostEnrolMint")));
    return door;
}

// Works down the reasons why no token can be made: no host chosen, host no longer listed, host
// owned elsewhere, user not an owner. What is left gets the token block.
QWidget* HostEnrolSheet::personDoor() {
    QWidget* door = BareBox::column(Spacing::m);
    door->setObjectName(QStringLiteral("hostEnrolPersonDoor"));
    const std::optional<AgentHost> host = listedHost();
    if (!m_host) {
        door->layout()->addWidget(
            label(QStringLiteral("Select an agent first."), TypeScale::footnote, Role::TextDim));
        return door;
    }
    // A destroyed store ends here too, since listedHost() then returns nothing. That is why
    // m_model is used without a check further down.
    if (!host) {
        auto* gone = new HostsRule(QStringLiteral("This agent is no longer listed, so no join "
                                                  "token can be made for it."),
                                   HostsTone::waiting);
        gone->setObjectName(QStringLiteral("hostSheetGone"));
        door->layout()->addWidget(gone);
        return door;
    }
    auto* intro =
        label(QStringLiteral("Send this to whoever needs access to ") + hostDisplayName(*host) +
                  QStringLiteral(". They run it on that machine, signed in as their own "
                                 "UNIX user — that is what proves which UNIX account is "
                                 "theirs. It does not give them access on its own: "
                                 "their request shows up under People, and you approve "
                                 "it there."),
              TypeScale::footnote, Role::TextMid, true);
    door->layout()->addWidget(intro);
    // Compared with false instead of negated: an empty optional does not equal false, so an
    // ownership that is not known yet does not count as a refusal.
    if (host->isOwner == false) {
        door->layout()->addWidget(new HostsRule(
            QStringLiteral("This agent belongs to another organisation, so only it can issue join "
                           "tokens for it. Ask whoever owns the machine for one, then run the "
                           "command they send you on it."),
            HostsTone::quiet));
    } else if (m_model->isOwner() == false) {
        door->layout()->addWidget(new HostsRule(
            QStringLiteral("Only an owner of this organisation can create a join token. Ask one "
                           "of them — the command they get is the one you need, and it is safe "
                           "to forward."),
            HostsTone::quiet));
    } else {
        const bool busy = m_model->isBusy({HostsTask::Kind::joinToken, host->id, {}});
        door->layout()->addWidget(tokenBlock(
            m_joinToken, QStringLiteral("Create join token"), busy, false,
            [this] { detach(mintJoin(), "join token"); }, QStringLiteral("hostEnrolJoinMint")));
    }
    return door;
}

// Shows one of three states: a create button while there is no token, a notice with "Create
// another" once it has expired, and otherwise the command with its copy buttons and countdown.
// Both token doors share it; `mint` serves the button and the notice alike, while `name` is given
// to the create button alone.
QWidget* HostEnrolSheet::tokenBlock(const std::optional<AgentTokenResponse>& token,
                                    const QString& emptyTitle, bool busy, bool prefersInstallLine,
                                    std::function<void()> mint, const QString& name) {
    if (!token) {
        auto* create = new HostsButton(emptyTitle, HostsButton::Kind::ink);
        create->setObjectName(name);
        create->setBusy(busy);
        connect(create, &QAbstractButton::clicked, this, mint);
        QWidget* row = BareBox::column(0);
        row->layout()->addWidget(create);
        row->layout()->setAlignment(create, Qt::AlignLeft);
        return row;
    }
    // Measured against m_now, so m_now must be fresh when a new token arrives; mint() sees to
    // that.
    const std::optional<QString> left = HostsTime::remaining(token->expiresAt, m_now);
    if (!left) {
        auto* expired = new HostsRule(
            QStringLiteral("This token has expired. Create another one — they last 15 minutes and "
                           "work once."),
            HostsTone::waiting, std::nullopt,
            {HostsRuleAction::make(QStringLiteral("Create another"), mint)});
        expired->setObjectName(QStringLiteral("hostEnrolExpired"));
        return expired;
    }
    QWidget* block = BareBox::column(Spacing::m);
    block->setObjectName(QStringLiteral("hostEnrolToken"));
    // The same string goes into the well and the copy button, so what is copied is what is shown.
    const QString line = EnrolTexts::commandLine(*token, prefersInstallLine);
    auto* well = new HostsMonoWell(line);
    well->setObjectName(QStringLiteral("hostEnrolCommand"));
    block->layout()->addWidget(well);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::m);
    auto* copyCommand = new HostsCopyButton(line, QStringLiteral("Copy command"), m_clock);
    copyCommand->setObjectName(QStringLiteral("hostEnrolCopyCommand"));
    buttons->addWidget(copyCommand);
    auto* copyToken = new HostsCopyButton(token->token, QStringLiteral("Copy token only"), m_clock);
    copyToken->setObjectName(QStringLiteral("hostEnrolCopyToken"));
    buttons->addWidget(copyToken);
    buttons->addStretch(1);
    const QString prefix = QStringLiteral("Single use · expires in ");
    auto* countdown = mono(prefix + *left, TypeScale::caption, Role::TextDim);
    countdown->setObjectName(QStringLiteral("hostEnrolCountdown"));
    buttons->addWidget(countdown);
    // Registers the label with tick(), which rewrites prefix plus remaining time each second
    // without rebuilding the door. The expired state registers nothing, so it causes no further
    // rebuilds.
    m_countdowns.append({countdown, token->expiresAt, prefix});
    // QWidget::layout() returns a plain QLayout, which has no addLayout(). The cast relies on
    // BareBox::column() giving its widget a QVBoxLayout.
    static_cast<QVBoxLayout*>(block->layout())->addLayout(buttons);
    if (EnrolTexts::showsInstallLine(*token, prefersInstallLine)) {
        auto* hint = new ProseView(QString(), TypeScale::caption, Role::TextFaint);
        hint->setObjectName(QStringLiteral("hostEnrolHint"));
        hint->setRuns(EnrolTexts::installHint(token->command));
        block->layout()->addWidget(hint);
    }
    return block;
}

// Lays out the code field with its button and, below them, the machine that was found and the
// outcome of an approval, as far as m_code holds them.
QWidget* HostEnrolSheet::codeDoorView() {
    QWidget* door = BareBox::column(Spacing::m);
    door->setObjectName(QStringLiteral("hostEnrolCodeDoor"));
    door->layout()->addWidget(new ProseView(
        QStringLiteral("`varnu-agent login` prints a short code when it has no token. Type it "
                       "here to see which machine is asking."),
        TypeScale::footnote, Role::TextMid));
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::m);
    // The door becomes the field's parent for now, and refresh() takes it back. Changing the
    // parent hides a widget, hence the show() that follows.
    m_codeField->setParent(door);
    m_codeField->show();
    row->addWidget(m_codeField);
    auto* find = new HostsButton(QStringLiteral("Look up"), HostsButton::Kind::quiet);
    find->setObjectName(QStringLiteral("hostEnrolLookUp"));
    find->setBusy(m_model && m_model->isBusy({HostsTask::Kind::devicePeek, {}, {}}));
    find->setEnabled(m_code.canLookUp());
    connect(find, &QAbstractButton::clicked, this, [this] { detach(lookUp(), "look up code"); });
    row->addWidget(find);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(door->layout())->addLayout(row);
    if (const std::optional<DeviceCodePeekResponse>& peeked = m_code.peeked()) {
        door->layout()->addWidget(
            new HostsKeyValue(QStringLiteral("Machine asking"),
                              mono(peeked->hostname, TypeScale::caption, Role::Text)));
        // The approve button is built only while the code has time left. When it runs out, tick()
        // refreshes and the notice takes the button's place.
        if (const std::optional<QString> left = HostsTime::remaining(peeked->expiresAt, m_now)) {
            const QString prefix = QStringLiteral("Expires in ");
            auto* countdown = mono(prefix + *left, TypeScale::caption, Role::TextDim);
            countdown->setObjectName(QStringLiteral("hostEnrolCodeCountdown"));
            m_countdowns.append({countdown, peeked->expiresAt, prefix});
            door->layout()->addWidget(countdown);
            auto* approve = new HostsButton(QStringLiteral("Approve ") + peeked->hostname,
                                            HostsButton::Kind::ink);
            approve->setObjectName(QStringLiteral("hostEnrolApprove"));
            approve->setBusy(m_model && m_model->isBusy({HostsTask::Kind::deviceApprove, {}, {}}));
            // The local button is also called approve and hides the method, so the call needs
            // this->.
            connect(approve, &QAbstractButton::clicked, this,
                    [this] { detach(this->approve(), "approve code"); });
            QWidget* holder = BareBox::column(0);
            holder->layout()->addWidget(approve);
            holder->layout()->setAlignment(approve, Qt::AlignLeft);
            door->layout()->addWidget(holder);
        } else {
            auto* expired = new HostsRule(QStringLiteral("That code has expired. Run varnu-agent "
                                                         "login on the machine again for a fresh "
                                                         "one."),
                                          HostsTone::waiting);
            expired->setObjectName(QStringLiteral("hostEnrolCodeExpired"));
            door->layout()->addWidget(expired);
        }
    }
    // Checked apart from the machine above, so the outcome shows whether or not m_code still holds
    // that machine.
    if (const std::optional<ApproveDeviceResponse>& approval = m_code.approval()) {
        const HostFacts::Line outcome = DeviceCodeDoor::outcome(*approval);
        auto* rule = new HostsRule(outcome.text, outcome.tone);
        rule->setObjectName(QStringLiteral("hostEnrolOutcome"));
        door->layout()->addWidget(rule);
    }
    return door;
}

// With no token and no machine found there is nothing to count down, and m_now is left to go
// stale. Otherwise it moves on even if the deadline belongs to a door that is not open, so that
// door is right when it is opened.
void HostEnrolSheet::tick() {
    if (!m_enrolToken && !m_joinToken && !m_code.peeked())
        return;
    m_now = m_clock.now();
    for (const Countdown& c : m_countdowns) {
        const std::optional<QString> left = HostsTime::remaining(c.until, m_now);
        // A deadline has passed or a label is gone, so the door has to be rebuilt. The return is
        // essential: refresh() clears and refills the list this loop is walking.
        if (!left || !c.label) {
            refresh();
            return;
        }
        c.label->setText(c.prefix + *left);
    }
}

// Calls tick() about once every kTick. The sheet can be destroyed during the sleep, so it is
// watched through a QPointer and checked after each wait before a member is touched. The loop may
// therefore outlive the sheet by one sleep, and the clock has to last that long.
QCoro::Task<> HostEnrolSheet::clockLoop() {
    QPointer<HostEnrolSheet> self(this);
    Clock& clock = m_clock;
    while (self) {
        QCoro::Task<> pause = clock.sleep(kTick);
        co_await std::move(pause);
        if (!self)
            co_return;
        tick();
    }
}

QCoro::Task<> HostEnrolSheet::mintEnrolment() {
    if (!m_model)
        co_return;
    // The member pointer tells mint() where to store the answer, which lets both kinds of token
    // share one routine.
    QCoro::Task<> minting = mint([model = m_model] { return model->mintEnrollmentToken(); },
                                 &HostEnrolSheet::m_enrolToken);
    co_await std::move(minting);
}

// The host is looked up again at the click, and a copy goes into the request, so a later change to
// the list does not affect it.
QCoro::Task<> HostEnrolSheet::mintJoin() {
    const std::optional<AgentHost> host = listedHost();
    if (!m_model || !host)
        co_return;
    QCoro::Task<> minting =
        mint([model = m_model, host = *host] { return model->mintJoinToken(host); },
             &HostEnrolSheet::m_joinToken);
    co_await std::move(minting);
}

// `ask` is taken by value and so lives in the coroutine's frame, along with the host it may have
// captured, until the request is done. If the request fails, the token held before is left as it
// was.
QCoro::Task<> HostEnrolSheet::mint(
    std::function<QCoro::Task<HostsResult<AgentTokenResponse>>()> ask,
    std::optional<AgentTokenResponse> HostEnrolSheet::*token) {
    QPointer<HostEnrolSheet> self(this);
    m_failure.reset();
    refresh();
    QCoro::Task<HostsResult<AgentTokenResponse>> minting = ask();
    HostsResult<AgentTokenResponse> result = co_await std::move(minting);
    // Closing the sheet does not stop this coroutine, so the answer may arrive after the members
    // are gone.
    if (!self)
        co_return;
    if (result.value) {
        this->*token = std::move(result.value);
        // tick() does not move m_now while there is nothing to count down. For a sheet opened at
        // 12:00 and a token made at 12:10 that ends at 12:25, the old time would show 25 minutes
        // left instead of 15.
        m_now = m_clock.now();
    } else if (result.failure) {
        m_failure = EnrolTexts::failure(*result.failure);
    }
    refresh();
}

QCoro::Task<> HostEnrolSheet::lookUp() {
    QPointer<HostEnrolSheet> self(this);
    if (!m_model || !m_code.canLookUp())
        co_return;
    // The code is kept for the whole request. The field can be edited meanwhile, so m_code is
    // handed the answer together with the code it was asked for.
    const QString code = m_code.beginLookUp();
    m_failure.reset();
    refresh();
    QCoro::Task<HostsResult<DeviceCodePeekResponse>> peeking = m_model->peekDeviceCode(code);
    HostsResult<DeviceCodePeekResponse> result = co_await std::move(peeking);
    if (!self)
        co_return;
    if (result.value) {
        m_code.lookedUp(code, *result.value);
        // Refreshed for the same reason as in mint(): the code's deadline is about to be measured
        // against it.
        m_now = m_clock.now();
    } else if (result.failure) {
        m_failure = DeviceCodeDoor::lookUpFailure(*result.failure);
    }
    refresh();
}

QCoro::Task<> HostEnrolSheet::approve() {
    QPointer<HostEnrolSheet> self(this);
    // The code comes from m_code, not from the text in the field, and without one to approve
    // nothing is sent. The local copy stays alive across the wait.
    const std::optional<QString> code = m_code.codeToApprove();
    if (!m_model || !code)
        co_return;
    m_failure.reset();
    refresh();
    QCoro::Task<HostsResult<ApproveDeviceResponse>> approving = m_model->approveDeviceCode(*code);
    HostsResult<ApproveDeviceResponse> result = co_await std::move(approving);
    if (!self)
        co_return;
    if (result.value)
        m_code.approved(*result.value);
    else if (result.failure)
        m_failure = DeviceCodeDoor::approvalFailure(*result.failure);
    refresh();
}

}  // namespace varnu
