/*
 * Shows the account's registered device keys and lets the person copy a fingerprint or revoke a
 * key. The settings model holds the keys, the revoked-keys switch and the state of a revocation;
 * its changed signal leads to refresh(), which updates the controls and rebuilds the list only
 * when a text key of its content differs. Clicks go back to the model as detached loads, or
 * through ask() and its alert to revoke(). Nothing here edits the list directly: a revocation
 * shows up when the model reports it.
 */
#include "features/settings/ui/SecurityDeviceKeys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ClearLayout.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/SettingsAlert.h"
#include "design/ui/SettingsButtons.h"
#include "design/ui/SettingsInputs.h"
#include "design/ui/SettingsPanels.h"
#include "design/ui/SettingsText.h"
#include "design/ui/SheetHost.h"
#include "design/ui/ThemedLabel.h"
#include "features/settings/SettingsModel.h"
#include "features/settings/SettingsWeb.h"
#include "features/settings/ui/SettingsPane.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {
// Vertical space between the name, fingerprint and date lines of one row.
constexpr int kSecurityDeviceKeysTextGap = 3;
constexpr int kShortFingerprint = 16;

// A stable text of what the list shows, so the rows are rebuilt only when it changes.
QString listKey(const SettingsModel& model) {
    // The load state is part of the text, so going from loading to loaded or failed changes it
    // even when the keys are the same.
    QString key = QString::number(int(model.devices().state())) +
                  model.thisDeviceFingerprint().value_or(QString()) +
                  (model.includeRevokedDevices() ? u'r' : u'-') + model.devices().failure();
    // Dates go in as formatted days, the way the rows show them, so a key used twice on one day
    // doesn't cause a rebuild. A new detail that can change while the list is up has to be added
    // here, or its row would keep the old text.
    if (const auto* keys = model.devices().value())
        for (const DevicePubkey& k : *keys)
            key += k.id + k.label + k.fingerprint + SettingsFormat::day(k.revokedAt) +
                   SettingsFormat::day(k.lastUsedAt);
    return key;
}
}  // namespace

// Absent dates are left out along with their separator. A key created on Jan 5, 2026, last used on
// Feb 2, 2026 and not revoked gives "registered Jan 5, 2026 · last used Feb 2, 2026".
QString SecurityDeviceKeys::subtitle(const DevicePubkey& key) {
    QStringList parts{QStringLiteral("registered ") + SettingsFormat::day(key.createdAt)};
    if (key.lastUsedAt)
        parts << QStringLiteral("last used ") + SettingsFormat::day(key.lastUsedAt);
    if (key.revokedAt)
        parts << QStringLiteral("revoked ") + SettingsFormat::day(key.revokedAt);
    return parts.join(QStringLiteral(" · "));
}

// A fingerprint of 64 characters is cut to 16; one of 10 comes back whole, since left() accepts a
// length beyond the end.
QString SecurityDeviceKeys::shortFingerprint(const QString& fingerprint) {
    return fingerprint.left(kShortFingerprint);
}

// Compares the full fingerprint, not the shortened one on screen. While this computer's own
// fingerprint is unknown no row is marked.
bool SecurityDeviceKeys::isThisDevice(const DevicePubkey& key,
                                      const std::optional<QString>& fingerprint) {
    return fingerprint && *fingerprint == key.fingerprint;
}

SecurityDeviceKeys::SecurityDeviceKeys(SettingsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("securityDeviceKeys"));
    auto* column = BareBox::columnOf(this, Spacing::l);
    column->addWidget(new SettingsProse(
        QStringLiteral("What's encrypted is the live session — what the agent prints and what "
                       "you type. The pane snapshot Varnu replays when you attach, and any diff "
                       "you open, still pass through Varnu's servers in the clear."),
        this));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(Spacing::l);
    m_showRevoked = new SettingsCheckbox(QStringLiteral("Show revoked keys"), this);
    m_showRevoked->setObjectName(QStringLiteral("showRevokedKeys"));
    // The handlers hold the model through a QPointer, which turns null if the model is destroyed
    // first.
    QPointer<SettingsModel> guarded(&model);
    connect(m_showRevoked, &QAbstractButton::toggled, this, [guarded](bool on) {
        if (!guarded)
            return;
        // The setting is changed before the load starts. The pointer is then tested again, because
        // the setter can run other code, such as slots on the model's signals, before it returns.
        guarded->setIncludeRevokedDevices(on);
        if (guarded)
            detach(guarded->loadDevices(true), "device keys");
    });
    controls->addWidget(m_showRevoked, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    m_refresh = new SettingsQuietButton(
        QStringLiteral("Refresh"),
        [guarded] {
            if (guarded)
                detach(guarded->loadDevices(true), "device keys");
        },
        this);
    m_refresh->setObjectName(QStringLiteral("refreshDeviceKeys"));
    controls->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(controls);
    m_error = new SettingsNotice({}, Tone::failed, this);
    m_error->setObjectName(QStringLiteral("deviceKeyError"));
    column->addWidget(m_error);
    // Holds one view at a time: the list, the empty text, the failure or the progress note.
    // rebuildList() swaps it.
    m_listArea = new QVBoxLayout;
    m_listArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listArea);
    connect(&model, &SettingsModel::changed, this, &SecurityDeviceKeys::refresh);
    // Called last, since refresh() uses the checkbox, the button, the notice and the list area. It
    // shows the model's present state without waiting for a signal.
    refresh();
}

// Runs on each change of the model, including ones that have nothing to do with device keys, so
// the controls are updated in place and the list is compared before it is rebuilt.
void SecurityDeviceKeys::refresh() {
    {
        // Without the blocker, following the model would emit toggled, and that handler would set
        // the model and start another load. The inner scope ends the blocking before the rest
        // runs.
        const QSignalBlocker blocker(m_showRevoked);
        m_showRevoked->setChecked(m_model.includeRevokedDevices());
    }
    // Busy only while a load runs; always enabled.
    m_refresh->set(m_model.devices().isLoading(), true);
    const SettingsActionState& revoking = m_model.action(SettingsAction::revokeDevice);
    m_error->setMessage(revoking.failure);
    // The id under revocation is added while the action is busy. A Revoke button gets its busy
    // look only when its row is built, so the text must change both when a revocation starts and
    // when it ends.
    const QString key = listKey(m_model) + (revoking.busy ? revoking.subject : QString());
    // m_list is null on the first call and would also become null if the view were deleted, so an
    // equal text alone is not enough to skip the rebuild.
    if (m_list && key == m_listShown)
        return;
    m_listShown = key;
    rebuildList();
}

void SecurityDeviceKeys::rebuildList() {
    dropLater(m_list);
    const SettingsLoad<std::vector<DevicePubkey>>& devices = m_model.devices();
    QPointer<SettingsModel> guarded(&m_model);
    QWidget* shown = nullptr;
    // Keys are listed only in the loaded state. Keys still held during a reload or after a failure
    // don't count, and one of the branches below is shown instead.
    if (const auto* keys = devices.value(); keys && devices.isLoaded()) {
        if (keys->empty()) {
            shown = new SettingsProse(
                m_model.includeRevokedDevices()
                    ? QStringLiteral("No keys at all — not even revoked ones.")
                    : QStringLiteral("No keys registered. Each Varnu client registers one the "
                                     "first time it opens an encrypted workspace."),
                this);
            shown->setObjectName(QStringLiteral("noDeviceKeys"));
        } else {
            shown = new QWidget(this);
            shown->setObjectName(QStringLiteral("deviceKeyList"));
            auto* list = BareBox::columnOf(shown, 0);
            for (const DevicePubkey& k : *keys) {
                // Lines go between rows and not after the final one: three keys with different ids
                // get two lines.
                const bool last = k.id == keys->back().id;
                list->addWidget(row(k, last));
                if (!last)
                    list->addWidget(new SettingsHairline(shown));
            }
        }
    } else if (devices.isFailed()) {
        shown = new SettingsLoadFailure(
            devices.failure(),
            [guarded] {
                if (guarded)
                    detach(guarded->loadDevices(true), "device keys");
            },
            this);
    } else {
        // Covers whatever is neither loaded nor failed, so a load that hasn't started yet also
        // reads as working.
        shown = new SettingsWorking(QStringLiteral("Reading your registered keys…"), this);
    }
    m_list = shown;
    m_listArea->addWidget(shown);
}

// The row is made without a parent and gets one when rebuildList() adds it to the list's column.
QWidget* SecurityDeviceKeys::row(const DevicePubkey& key, bool) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("deviceKey_") + key.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, Spacing::l, 0, Spacing::l);
    line->setSpacing(Spacing::l);
    auto* text = new QVBoxLayout;
    text->setSpacing(kSecurityDeviceKeysTextGap);
    auto* names = new QHBoxLayout;
    names->setSpacing(Spacing::m);
    auto* label =
        new ThemedLabel(key.label, VarnuFont::font(VarnuFont::Face::Regular, TypeScale::body),
                        key.isRevoked() ? Role::TextDim : Role::Text, row);
    names->addWidget(label);
    names->addWidget(new ThemedLabel(key.platform, VarnuFont::monospace(TypeScale::caption),
                                     Role::TextDim, row));
    if (isThisDevice(key, m_model.thisDeviceFingerprint())) {
        auto* mine = new ThemedLabel(QStringLiteral("this computer"),
                                     VarnuFont::monospace(TypeScale::caption), Role::TextMid, row);
        mine->setObjectName(QStringLiteral("thisComputer"));
        names->addWidget(mine);
    }
    names->addStretch(1);
    text->addLayout(names);
    auto* print = new ThemedLabel(shortFingerprint(key.fingerprint),
                                  VarnuFont::monospace(TypeScale::caption), Role::TextDim, row);
    print->setToolTip(PlainToolTip::of(QStringLiteral("Full fingerprint: ") + key.fingerprint));
    text->addWidget(print);
    auto* dates = new ThemedLabel(subtitle(key),
                                  VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption),
                                  Role::TextFaint, row);
    dates->setWordWrap(true);
    text->addWidget(dates);
    line->addLayout(text, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(Spacing::xs);
    buttons->setAlignment(Qt::AlignTop | Qt::AlignRight);
    // `key` refers to an element of the model's vector, which a reload may replace. The button
    // therefore keeps its own copy of the text.
    const QString fingerprint = key.fingerprint;
    auto* copy = new SettingsQuietButton(
        QStringLiteral("Copy fingerprint"),
        [fingerprint] {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(fingerprint);
        },
        row);
    copy->setObjectName(QStringLiteral("copyFingerprint"));
    buttons->addWidget(copy, 0, Qt::AlignRight);
    // A revoked key keeps its copy button but can't be revoked again from here.
    if (!key.isRevoked()) {
        QPointer<SecurityDeviceKeys> self(this);
        auto* revoke = new SettingsDestructiveButton(
            QStringLiteral("Revoke"), QStringLiteral("Revoking…"),
            [self, key] {
                if (self)
                    self->ask(key);
            },
            row);
        revoke->setObjectName(QStringLiteral("revokeKey"));
        const SettingsActionState& revoking = m_model.action(SettingsAction::revokeDevice);
        // If key "a" is being revoked, row "a" shows Revoking… and row "b" does not. The others
        // stay enabled; revoke() turns a second request away.
        revoke->set(revoking.busy && revoking.subject == key.id, true);
        buttons->addWidget(revoke, 0, Qt::AlignRight);
    }
    line->addLayout(buttons);
    return row;
}

void SecurityDeviceKeys::ask(const DevicePubkey& key) {
    // One taken down is hidden at once and deleted a little later.
    if (m_alert && m_alert->isVisible())
        return;
    // The alert is given window(), not this widget, so its callback may run after this widget is
    // gone. The QPointer makes that a no-op.
    QPointer<SecurityDeviceKeys> self(this);
    m_alert = SettingsAlert::show(
        window(), QStringLiteral("Revoke this key?"),
        QStringLiteral("“") + key.label +
            QStringLiteral("” stops receiving encrypted output. It isn't erased — the row stays "
                           "so old audit entries still make sense, and that device registers "
                           "itself again the next time it opens an encrypted workspace."),
        QStringLiteral("Revoke"),
        [self, key] {
            if (self)
                self->revoke(key);
        },
        {});
}

void SecurityDeviceKeys::revoke(const DevicePubkey& key) {
    // One revocation at a time: a second is dropped without a word.
    if (m_model.isBusy(SettingsAction::revokeDevice))
        return;
    QPointer<SettingsModel> guarded(&m_model);
    // As parameters, the model pointer and the id are copied into the coroutine's frame. `key` is
    // a reference into the alert's callback and can't be relied on once the alert is taken down.
    detach(
        [](QPointer<SettingsModel> m, QString id) -> QCoro::Task<> {
            if (!m)
                co_return;
            QCoro::Task<std::optional<QString>> revoking = m->revokeDevice(id);
            // The result is dropped; refresh() reads a failure from the revokeDevice action and
            // puts it in the notice above the list.
            co_await std::move(revoking);
        }(guarded, key.id),
        "revoke device key");
}

}  // namespace varnu
