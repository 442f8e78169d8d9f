#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QUrl>
#include <optional>

#include "design/MarkdownInline.h"
#include "design/Palette.h"

namespace varnu {

// Text and date formats of the page kit.
struct BillingFormat {
    // Inline Markdown only (strong, emphasis, inline code, links); block syntax such as
    // headings and lists stays plain text, and spaces and line breaks are kept as written.
    // A link whose target is not http or https keeps its text but is no link.
    static QList<ProseRun> prose(const QString& text);

    // "—" without a date; otherwise year, abbreviated month and day in the locale's order.
    static QString day(const std::optional<QDateTime>& date, const QLocale& locale = QLocale());
    // As `day`, plus hour and minute.
    static QString dayAndTime(const std::optional<QDateTime>& date,
                              const QLocale& locale = QLocale());
    // "just now", "12s ago", "5 min ago", "3 h ago", then `day` from one day on; nothing
    // without a date. Dates in the future are "just now".
    static std::optional<QString> ago(const std::optional<QDateTime>& date, const QDateTime& now,
                                      const QLocale& locale = QLocale());
};

// Counting and marking of the page kit's text inputs. Lengths are user-visible characters
// (grapheme clusters), so an emoji made of several code points counts once.
struct BillingInput {
    static int length(const QString& text);
    static bool isOver(const QString& text, std::optional<int> limit);
    // "12/200"; empty without a limit.
    static QString counter(const QString& text, std::optional<int> limit);
    static Role counterRole(const QString& text, std::optional<int> limit);
    // The border, in priority order: danger when over the limit, textDim while focused,
    // border otherwise.
    static Role borderRole(bool over, bool focused);
};

}  // namespace varnu
