/*
 * Shows a workspace's name as a label, or as a text field while it is being renamed. Both widgets
 * exist from construction on, and sync() decides which one is visible from the rename model.
 * Typing, Return, Escape and loss of focus are passed to that model, and its changed signal leads
 * back to sync(), which copies the draft and the busy state into the field. sync() also remembers
 * where the keyboard was, across calls, so that closing the field can return it.
 */
#include "features/workspace/ui/WorkspaceTitle.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/PlainToolTip.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/workspace/WorkspaceHeaderPresentation.h"
#include "features/workspace/WorkspaceRename.h"

namespace varnu {

WorkspaceTitle::WorkspaceTitle(WorkspaceRename& rename, QWidget* parent)
    : QWidget(parent), m_rename(rename) {
    setObjectName(QStringLiteral("workspaceTitle"));
    auto* row = BareBox::rowOf(this, 0);
    const QFont font = VarnuFont::font(VarnuFont::Face::SemiBold, TypeScale::body);
    m_label = new ElidedLabel(font, Role::Text, Qt::ElideRight, this);
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_label->setObjectName(QStringLiteral("workspaceTitleLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->installEventFilter(this);
    row->addWidget(m_label);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("renameField"));
    m_field->setAccessibleName(QStringLiteral("Workspace name"));
    m_field->setFrame(false);
    m_field->setFont(font);
    m_field->setFixedSize(kFieldWidth, kFieldHeight);
    m_field->installEventFilter(this);
    m_field->hide();
    row->addWidget(m_field);
    // textEdited fires for typing but not for setText(), so the draft that sync() writes into the
    // field does not come back here as an edit.
    connect(m_field, &QLineEdit::textEdited, &m_rename,
            [this](const QString& text) { m_rename.setDraft(text); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_rename.commit(m_workspace); });
    connect(&m_rename, &WorkspaceRename::changed, this, &WorkspaceTitle::sync);
    connect(&m_rename, &WorkspaceRename::focusRequested, this, [this] {
        if (m_field->isVisible())
            m_field->setFocus(Qt::OtherFocusReason);
    });
    followTheme(this, [this] { colourTextInput(m_field); });
    colourTextInput(m_field);
    sync();
}

void WorkspaceTitle::setWorkspace(const Workspace& workspace) {
    m_workspace = workspace;
    sync();
}

void WorkspaceTitle::sync() {
    const bool renaming = m_rename.renaming();
    // Read before the field is disabled or hidden, which moves the keyboard on.
    QWidget* focusNow = QApplication::focusWidget();
    // If the person has moved to another widget by the time the rename ends, the keyboard stays
    // there. No focus widget at all counts as ours, since nobody else is then using it.
    const bool keyboardIsOurs = !focusNow || focusNow == m_field || isAncestorOf(focusNow) ||
                                (m_focusDuringSave && focusNow == m_focusDuringSave);
    m_label->setFullText(m_workspace.displayName());
    m_label->setToolTip(PlainToolTip::of(WorkspaceHeaderPresentation::titleHelp(m_workspace)));
    m_label->setAccessibleName(m_workspace.displayName());
    m_label->setVisible(!renaming);
    // Setting equal text again would still move the cursor to the end, which would disturb typing
    // in the middle of the name.
    if (m_field->text() != m_rename.draft())
        m_field->setText(m_rename.draft());
    const bool hadFocus = m_field->hasFocus();
    m_field->setEnabled(!m_rename.busy());
    // Disabling a focused field makes Qt pass the focus on at once, so the widget found here is
    // Qt's choice, not the person's. Later calls during the same save see no focus in the field
    // and leave the note alone.
    if (hadFocus && !m_field->isEnabled())
        m_focusDuringSave = QApplication::focusWidget();
    m_field->setVisible(renaming);
    // The field's box reaches past it on both sides; the name alone needs no such room.
    layout()->setContentsMargins(renaming ? Spacing::s : 0, 0, renaming ? Spacing::s : 0, 0);
    // The field takes the keyboard when it opens, so typing goes straight into it, and
    // gives it back when it closes.
    if (renaming && !m_wasRenaming) {
        QWidget* before = QApplication::focusWidget();
        m_focusBefore = before != m_field ? before : nullptr;
        m_field->setFocus(Qt::OtherFocusReason);
    } else if (!renaming && m_wasRenaming) {
        // The earlier widget may have been deleted, hidden or disabled during the rename; the
        // QPointer is null in the first case.
        if (keyboardIsOurs && m_focusBefore && m_focusBefore->isVisible() &&
            m_focusBefore->isEnabled())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        m_focusBefore = nullptr;
        m_focusDuringSave = nullptr;
    }
    m_wasRenaming = renaming;
    update();
}

bool WorkspaceTitle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_label && event->type() == QEvent::MouseButtonDblClick) {
        m_rename.start(m_workspace);
        return true;
    }
    if (watched == m_field) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_rename.cancel();
            return true;
        }
        // Leaving the field saves, as Return does; a save under way ignores it.
        if (event->type() == QEvent::FocusOut && m_field->isVisible())
            m_rename.commit(m_workspace);
    }
    // The focus event goes on to the field, which needs it to stop its cursor.
    return QWidget::eventFilter(watched, event);
}

void WorkspaceTitle::paintEvent(QPaintEvent*) {
    if (!m_field->isVisible())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette& palette = currentPalette();
    // The half pixels keep the one-pixel line inside the box: for a 22-pixel field it runs from
    // 0.5 to 21.5 and covers 0 to 22. Sideways it fills the margins sync() opens.
    const QRectF box =
        QRectF(m_field->geometry()).adjusted(-Spacing::s + 0.5, 0.5, Spacing::s - 0.5, -0.5);
    p.setPen(QPen(m_rename.error() ? palette.danger : palette.accent, 1));
    p.setBrush(palette.bgQuiet);
    p.drawRoundedRect(box, Radius::control, Radius::control);
}

}  // namespace varnu
