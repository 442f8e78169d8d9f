/*
 * Builds the rename form and keeps it in step with the hosts model. The constructor lays out the
 * field and buttons, then each edit of the field and each model change runs refresh(), which sets
 * the buttons' states or swaps the form for the gone note. Save and Clear both end in finish(),
 * which starts a detached coroutine that renames and then closes. Busy is never stored here: it is
 * read back from the model's running tasks.
 */
#include "features/hosts/ui/HostRenameSheet.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "design/ui/ThemedLabel.h"
#include "design/ui/VarnuField.h"
#include "features/hosts/BrowseRootsEditor.h"
#include "features/hosts/HostsModel.h"
#include "features/hosts/ui/HostSheetParts.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsText.h"
#include "platform/Cancellation.h"

namespace varnu {

namespace {

// Every parameter is taken by value, so the coroutine owns what it needs across the wait and never
// touches the sheet, which may be destroyed meanwhile. With the model already gone it skips the
// rename and just closes.
QCoro::Task<> renameThenClose(QPointer<HostsModel> model, AgentHost host,
                              std::optional<QString> nickname, std::function<void()> close) {
    if (model) {
        QCoro::Task<> renaming = model->rename(host, nickname);
        co_await std::move(renaming);
    }
    close();
}
}  // namespace

HostRenameSheet::HostRenameSheet(HostsModel& model, AgentHost host, std::function<void()> close,
                                 QWidget* parent)
    : QWidget(parent), m_model(&model), m_host(std::move(host)), m_close(std::move(close)) {
    setObjectName(QStringLiteral("hostRenameSheet"));
    setAccessibleName(QStringLiteral("Rename ") + m_host.hostname);
    setFixedWidth(kWidth);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(Spacing::section, Spacing::section, Spacing::section, Spacing::section);
    l->setSpacing(Spacing::l);
    l->addWidget(HostsText::semibold(QStringLiteral("Rename ") + m_host.hostname, TypeScale::title,
                                     Role::Text));
    m_form = new QWidget(this);
    auto* form = BareBox::columnOf(m_form, Spacing::l);
    form->addWidget(HostsText::label(QStringLiteral("The hostname comes from the machine itself "
                                                    "and can't be edited here. A nickname is what "
                                                    "Varnu shows instead."),
                                     TypeScale::footnote, Role::TextMid, true));
    auto* fieldBlock = new QVBoxLayout;
    fieldBlock->setSpacing(Spacing::s);
    fieldBlock->addWidget(
        HostsText::label(QStringLiteral("Nickname"), TypeScale::body, Role::TextMid));
    m_field = new VarnuField(m_form);
    m_field->setObjectName(QStringLiteral("hostRenameField"));
    m_field->setPlaceholder(m_host.hostname);
    m_field->setFieldName(QStringLiteral("Nickname"));
    m_field->setText(m_host.nickname.value_or(QString()));
    fieldBlock->addWidget(m_field);
    form->addLayout(fieldBlock);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Spacing::m);
    // Decided once, from the host as it was when the sheet opened. Without a nickname there is no
    // Clear button and m_clear stays null, which refresh() has to check.
    if (m_host.nickname) {
        m_clear =
            new HostsButton(QStringLiteral("Clear nickname"), HostsButton::Kind::quiet, m_form);
        m_clear->setObjectName(QStringLiteral("hostRenameClear"));
        m_clear->setToolTip(QStringLiteral("Show this machine as ") + m_host.hostname +
                            QStringLiteral(" again."));
        connect(m_clear, &QAbstractButton::clicked, this, [this] { finish(std::nullopt); });
        buttons->addWidget(m_clear);
    }
    buttons->addStretch(1);
    m_save = HostSheetParts::addCancelSave(
        buttons, m_form, QStringLiteral("hostRename"), [this] { m_close(); },
        [this] { finish(m_field->text()); });
    form->addLayout(buttons);
    l->addWidget(m_form);

    connect(m_field, &VarnuField::textEdited, this, &HostRenameSheet::refresh);
    connect(&model, &HostsModel::changed, this, &HostRenameSheet::refresh);
    // Must come last: refresh() uses the field, the buttons and the form, and showGone() needs the
    // sheet's layout, should the host have left the list already.
    refresh();
}

void HostRenameSheet::refresh() {
    if (!m_model || m_gone)
        return;
    if (!m_model->host(m_host.id)) {
        // Final for this sheet: once m_gone is set, refresh() returns early, so a host that comes
        // back does not bring the form back.
        m_gone = HostSheetParts::showGone(m_form, m_close, this);
        return;
    }
    const bool busy = m_model->isBusy({HostsTask::Kind::rename, m_host.id, {}});
    m_save->setBusy(busy);
    if (m_clear)
        m_clear->setBusy(busy);
    // Blank text can't be saved: "  " trims to nothing and disables Save, so a nickname is removed
    // through Clear, which sends nullopt.
    m_save->setEnabled(!BrowseRootsEditor::trimmed(m_field->text()).isEmpty());
}

void HostRenameSheet::finish(std::optional<QString> nickname) {
    detach(renameThenClose(m_model, m_host, std::move(nickname), m_close), "rename host");
}

}  // namespace varnu
