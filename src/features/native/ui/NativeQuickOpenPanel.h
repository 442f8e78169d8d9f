#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QWidget>
#include <functional>

#include "features/native/NativeSearch.h"
#include "wire/WireWorkspaces.h"

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace varnu {

class AppModel;
class Clock;
class NativeWorkspaceRow;
class ThemedLabel;

// Quick open: a search field over the organisation's workspaces, best match first. The
// arrows move the highlight (stopping at either end), Return or a click opens a workspace,
// Escape closes. It changes nothing itself: it reports the choice through `onOpen`, then
// asks to close through `onDismiss` (also alone, on Escape).
class NativeQuickOpenPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kSize{520, 380};

    NativeQuickOpenPanel(AppModel& app, Clock& clock, std::function<void(const QString&)> onOpen,
                         std::function<void()> onDismiss, QWidget* parent = nullptr);

    // The line under a workspace's name: host, branch, and a word for its state.
    static QString subtitle(const Workspace& workspace, const QDateTime& now);

    QString query() const;
    int highlighted() const { return m_highlighted; }
    // The ids listed, in order.
    QStringList listedIds() const;
    // How many rows exist now: only those in or next to the viewport are built.
    int builtRowCount() const;
    QLineEdit* searchField() const { return m_field; }

    QSize sizeHint() const override { return kSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;

private:
    // The workspaces' texts are folded when the panel opens and when the list changes, so a
    // keystroke only ranks.
    void prepare();
    void rebuild();
    const Workspace& listed(qsizetype i) const { return m_search.workspaces()[m_results[i]]; }
    void move(int delta);
    void openHighlighted();
    void open(const QString& id);
    void showHighlight(bool scroll);
    // Builds the rows the viewport shows (and one beyond each edge), drops the others.
    void placeRows();

    AppModel& m_app;
    Clock& m_clock;
    std::function<void(const QString&)> m_onOpen;
    std::function<void()> m_onDismiss;
    int m_highlighted = 0;
    QLineEdit* m_field;
    QToolButton* m_clear;
    QStackedWidget* m_content;
    QScrollArea* m_scroll;
    QWidget* m_rowsHost;
    ThemedLabel* m_emptyTitle;
    ThemedLabel* m_emptyDetail;
    ThemedLabel* m_count;
    NativeSearch::Prepared m_search;
    // What is listed, best first, as places in `m_search.workspaces()`.
    std::vector<qsizetype> m_results;
    QDateTime m_now;
    QMap<qsizetype, NativeWorkspaceRow*> m_built;
};

}  // namespace varnu
