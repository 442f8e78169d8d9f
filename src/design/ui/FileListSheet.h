#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace varnu {

// A sheet that lists files, 560 x 500 on a rounded bgSoft card: a header (the title, with
// room for a control at its trailing edge, and whatever the sheet adds under it), a hairline,
// the content, a hairline, and a footer (a short note, then the sheet's buttons). The
// content is made again when what it shows changes (`freshContent`), from the pieces below;
// the sheet's list is its own and outlives that, so choosing a row keeps the list as it is.
class FileListSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 500;
    static constexpr int kPadX = 16;
    static constexpr int kPadY = 8;
    static constexpr int kGap = 8;

protected:
    FileListSheet(const QString& title, const QString& footnote, QWidget* parent);

    QWidget* header() const { return m_header; }
    QWidget* footer() const { return m_footer; }
    // The title's row (add the trailing control after its stretch) and the column under it.
    QHBoxLayout* titleRow() const { return m_titleRow; }
    QVBoxLayout* headerColumn() const { return m_headerColumn; }
    // The footer's row, after the note and a stretch.
    QHBoxLayout* footerRow() const { return m_footerRow; }

    // What the content shows besides the list's rows: it is made again only when this
    // changes.
    struct ContentState {
        bool listing = false;  // there is a listing to show
        bool empty = false;    // and it has no rows
        bool loading = false;
        std::optional<QString> error;
        std::optional<QString> failedName;  // the entry the failure was about, if it names one
        bool operator==(const ContentState&) const = default;
    };
    // Whether the content must be made again to show `now`: the first time, and whenever
    // `now` differs from what it shows (which `now` then becomes).
    bool contentChanges(const ContentState& now);
    // Drops the content shown and returns the column of a new, empty one.
    QVBoxLayout* freshContent(const QString& objectName = {});
    QWidget* content() const { return m_content; }

    // The content's pieces. A load that failed with nothing to show: the sentence centred,
    // "Try again" under it.
    void addFailure(const QString& text, const QString& name, const QString& retryName,
                    std::function<void()> retry);
    // A load under way (a spinner) or not yet begun (nothing), centred.
    void addLoading(bool spinning);
    // A line over the list that says something went wrong: the warning sign at its start;
    // the caller adds what it says to the returned row.
    QHBoxLayout* addWarningStrip(const QString& name, QWidget** strip);
    // The sentence of an empty list, centred.
    void addEmpty(const QString& text, const QString& name = {});
    // The sheet's list, `padY` from its ends, taking the height left. The sheet keeps it:
    // the next `freshContent` takes it out again (hidden), never deletes it.
    void addList(QWidget* list, int padY);

    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_header;
    QWidget* m_footer;
    QHBoxLayout* m_titleRow;
    QVBoxLayout* m_headerColumn;
    QHBoxLayout* m_footerRow;
    QVBoxLayout* m_contentHolder;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentColumn = nullptr;
    QPointer<QWidget> m_list;
    std::optional<ContentState> m_contentShown;
};

}  // namespace varnu
