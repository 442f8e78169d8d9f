#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

#include "design/ui/SheetButton.h"

namespace varnu {

class SheetHost;

// A question over the window: the title, what it means, Cancel and the action's button,
// 440 wide. Escape and Cancel answer no, the action's button yes. Its parts are named after
// `name`: the card itself, then name + "Title", "Message", "Cancel" and "Action".
class AlertCard final : public QWidget {
    Q_OBJECT
public:
    struct Question {
        QString title;
        QString message;
        QString actionTitle;
        SheetButton::Kind actionKind = SheetButton::Kind::primary;
    };

    AlertCard(const Question& question, const QString& name, std::function<void(bool)> answer,
              QWidget* parent = nullptr);

    // Shows the card on a sheet over `over`'s window. Either answer takes the sheet down
    // first (the answer may rebuild what it sits over), then runs `answer`.
    static QPointer<SheetHost> show(QWidget* over, const Question& question, const QString& name,
                                    std::function<void(bool)> answer);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(bool)> m_answer;
};

}  // namespace varnu
