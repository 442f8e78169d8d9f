#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace varnu {

// A column whose content is made again from its model: `rebuildLater` coalesces the
// requests of one turn into one rebuild on the next, so a button may ask for it from inside
// its own click (the button goes with the old content).
class SupportColumn : public QWidget {
    Q_OBJECT
public:
    using Fill = std::function<void(SupportColumn&)>;
    SupportColumn(int spacing, Fill fill, QWidget* parent = nullptr);

    void add(QWidget* child, Qt::Alignment alignment = {});
    void addSpacing(int points);
    void rebuildNow();
    void rebuildLater();
    // A widget that outlives the rebuilds (a long list that follows its model row by row):
    // a rebuild takes it out of the old content instead of deleting it, and the fill places
    // it again.
    void keep(QWidget* widget);

private:
    Fill m_fill;
    QVBoxLayout* m_layout;
    QList<QPointer<QWidget>> m_kept;
    bool m_pending = false;
};

}  // namespace varnu
