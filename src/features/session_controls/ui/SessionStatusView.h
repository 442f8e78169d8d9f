#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "features/session_controls/SessionCommand.h"
#include "features/session_controls/SessionStatusPresentation.h"

class QHBoxLayout;

namespace varnu {

class BillingSpinner;
class SessionControlsModel;
class IconButton;
class ThemedLabel;

// What one surface shows of the session commands for one workspace: the command it started
// while that runs (with a spinner), else the outcome it was told about (with Dismiss), else
// nothing, in which case the view hides itself. It follows the controls model.
//
// The notice bar and the status line are the two looks of this view.
class SessionStatusView : public QWidget {
    Q_OBJECT
public:
    ~SessionStatusView() override;

    const QString& workspaceId() const { return m_workspaceId; }
    void setWorkspaceId(const QString& workspaceId);
    SessionCommandOrigin origin() const { return m_origin; }
    // What the view shows now.
    const SessionStatusPresentation& presentation() const { return m_shown; }
    // Also shows what `origin` has to say for the workspace whenever `when(workspaceId)`
    // holds and this view's own origin has nothing: the line of a surface that can no longer
    // show it (its row left the list) comes here instead. Call `refresh` when `when` may
    // have changed.
    void showAlso(SessionCommandOrigin origin, std::function<bool(const QString&)> when);
    void refresh();

protected:
    struct Style {
        int spacing;
        int minimumGap;  // the least room between the text and the dismiss button
        qreal textPoints;
        int spinnerSide;
        qreal dismissPoints;
        Role dismissTint;
        QSize dismissFrame;
        QMargins padding;
        bool filled;  // a bgQuiet fill with a bgLine rule at the bottom
    };

    SessionStatusView(SessionControlsModel& controls, QString workspaceId,
                      SessionCommandOrigin origin, const Style& style, QWidget* parent);

    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QPointer<SessionControlsModel> m_controls;
    QString m_workspaceId;
    SessionCommandOrigin m_origin;
    std::optional<SessionCommandOrigin> m_alsoOrigin;
    std::function<bool(const QString&)> m_alsoWhen;
    Style m_style;
    SessionStatusPresentation m_shown;

    QHBoxLayout* m_row = nullptr;
    QWidget* m_stripe = nullptr;
    BillingSpinner* m_spinner = nullptr;
    ThemedLabel* m_text = nullptr;
    IconButton* m_dismiss = nullptr;
};

}  // namespace varnu
