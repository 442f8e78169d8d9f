#pragma once

#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace varnu {

class AuthInkButton;
class AuthNote;
class AuthService;
class InvitationAcceptModel;
class ThemedLabel;
class VarnuField;

// The card of the invitation sheet: the link form, the invitation with its accept, or why
// nothing happened. `onClose` forgets the invitation; `onSignInNeeded` hands the person to
// sign-in with the invitation to come back to.
class InvitationAcceptView : public QWidget {
    Q_OBJECT
public:
    InvitationAcceptView(AuthService& service, std::optional<QString> token,
                         std::function<void()> onClose,
                         std::function<void(std::optional<QString>)> onSignInNeeded,
                         QWidget* parent = nullptr);

    InvitationAcceptModel& model() const { return *m_model; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void rebuild();
    void updatePasteForm();
    QWidget* linkForm();
    QWidget* invitationBody();

    InvitationAcceptModel* m_model;
    std::function<void()> m_onClose;
    ThemedLabel* m_title;
    ThemedLabel* m_subtitle;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column;
    QString m_shape;  // what the content was built for; rebuilt only when it changes
    VarnuField* m_paste = nullptr;
    AuthNote* m_pasteNote = nullptr;
    AuthInkButton* m_open = nullptr;
};

}  // namespace varnu
