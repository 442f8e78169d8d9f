#include "features/hosts/ui/HostSheetParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "design/Scale.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsRule.h"

namespace varnu::HostSheetParts {

QString goneText() {
    return QStringLiteral(
        "This agent is no longer listed, so there is nothing left to change "
        "here. Close this sheet.");
}

QWidget* goneNote(std::function<void()> close, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("hostSheetGone"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Spacing::l);
    l->addWidget(new HostsRule(goneText(), HostsRule::Tone::waiting));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* button = new HostsButton(QStringLiteral("Close"), HostsButton::Kind::quiet, w);
    button->setObjectName(QStringLiteral("hostSheetClose"));
    QObject::connect(button, &QAbstractButton::clicked, w, std::move(close));
    row->addWidget(button);
    l->addLayout(row);
    return w;
}

}  // namespace varnu::HostSheetParts
