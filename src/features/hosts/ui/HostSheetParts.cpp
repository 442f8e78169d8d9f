/*
 * Builds the parts host sheets have in common: the note that replaces a form whose host is gone,
 * and the Cancel and Save pair. Both take callbacks from the sheet and know nothing of its model.
 */
#include "features/hosts/ui/HostSheetParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "design/ui/BareBox.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsRule.h"

namespace varnu::HostSheetParts {

QString goneText() {
    return QStringLiteral(
        "This agent is no longer listed, so there is nothing left to change "
        "here. Close this sheet.");
}

QWidget* showGone(QWidget* content, std::function<void()> close, QWidget* sheet) {
    // Hidden, not deleted, so pointers the sheet holds into its form stay valid.
    content->hide();
    auto* w = new QWidget(sheet);
    w->setObjectName(QStringLiteral("hostSheetGone"));
    auto* l = BareBox::columnOf(w, Spacing::l);
    l->addWidget(new HostsRule(goneText(), HostsRule::Tone::waiting));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* button = new HostsButton(QStringLiteral("Close"), HostsButton::Kind::quiet, w);
    button->setObjectName(QStringLiteral("hostSheetClose"));
    QObject::connect(button, &QAbstractButton::clicked, w, std::move(close));
    row->addWidget(button);
    l->addLayout(row);
    // The sheet must already have a layout; the note goes in at its end, where the hidden content
    // no longer takes room.
    sheet->layout()->addWidget(w);
    button->setFocus(Qt::OtherFocusReason);
    return w;
}

HostsButton* addCancelSave(QHBoxLayout* row, QWidget* owner, const QString& name,
                           std::function<void()> close, std::function<void()> save) {
    auto* cancel = new HostsButton(QStringLiteral("Cancel"), HostsButton::Kind::quiet, owner);
    cancel->setObjectName(name + QStringLiteral("Cancel"));
    // The owner is the context of both connections, so the callbacks are dropped with it and can't
    // run after it is destroyed.
    QObject::connect(cancel, &QAbstractButton::clicked, owner, std::move(close));
    row->addWidget(cancel);
    auto* saving = new HostsButton(QStringLiteral("Save"), HostsButton::Kind::ink, owner);
    saving->setObjectName(name + QStringLiteral("Save"));
    QObject::connect(saving, &QAbstractButton::clicked, owner, std::move(save));
    row->addWidget(saving);
    return saving;
}

}  // namespace varnu::HostSheetParts
