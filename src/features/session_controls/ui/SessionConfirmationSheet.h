#pragma once

#include <QWidget>
#include <functional>

#include "features/session_controls/SessionConfirmation.h"

class QPlainTextEdit;

namespace varnu {

// The card of the sheet that asks before a destructive session command runs, shown over its
// window by a `SheetHost`. It shows one confirmation as it is, reports the person's choice
// through its callbacks and never closes itself: whoever presents it takes it down by
// clearing the confirmation it shows.
//
// Escape cancels; Return presses nothing, so a command runs only on a press of the primary or
// the keep-files button. A primary action that destroys something is drawn in the danger
// colour.
class SessionConfirmationSheet final : public QWidget {
    Q_OBJECT
public:
    // `onConfirm` gets true when the keep-files action was chosen; the primary action
    // always reports false.
    using OnConfirm = std::function<void(bool keepFiles)>;
    using OnCancel = std::function<void()>;

    SessionConfirmationSheet(SessionConfirmation confirmation, OnConfirm onConfirm,
                             OnCancel onCancel, QWidget* parent = nullptr);

    const SessionConfirmation& confirmation() const { return m_confirmation; }

    // The sheet's fixed width; its height follows the content.
    static constexpr int kWidth = 460;

    // The path as shown: whole when it fits `lines` lines of `width` in `font` (broken
    // anywhere), otherwise its beginning and end around an ellipsis.
    static QString fittedPath(const QString& path, const QFont& font, qreal width, int lines);

    // Whether the primary action destroys something (the session, its files or the row).
    static bool destructive(const SessionConfirmation& confirmation);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    void applyColours();

    SessionConfirmation m_confirmation;
    OnConfirm m_onConfirm;
    OnCancel m_onCancel;
    QPlainTextEdit* m_path = nullptr;
};

}  // namespace varnu
